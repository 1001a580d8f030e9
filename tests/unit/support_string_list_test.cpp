/*
 * Checks a list of strings used as an indexed container, as a set of name=value lines and as a
 * text split into lines. Each test builds its own list and changes it step by step, so an
 * expectation holds only after the calls before it. The text test ends by sending a list through a
 * memory stream into a second one.
 */
#include <gtest/gtest.h>

#include "archiver/support/string_list.h"

TEST(SupportStringList, LinesAndBounds) {
    TStringList list;
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.Add("two"), 1);
    list.Insert(0, "zero");
    // With three strings in the list, index 3 equals the count and the insert appends.
    list.Insert(3, "three");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "zero");
    EXPECT_EQ(list[3], "three");
    list[1] = "ONE";
    EXPECT_EQ(list.IndexOf("one"), 1);
    list.Delete(1);
    EXPECT_EQ(list[1], "two");
    EXPECT_EQ(list.IndexOf("one"), -1);
    try {
        (void)list[3];
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Insert(5, "x"), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(SupportStringList, NamesAndValues) {
    TStringList list;
    list.Add("plain line");
    list.Add("SFXCodeSize=1024");
    list.Add("Comment=a=b");
    EXPECT_EQ(list.Values("sfxcodesize"), "1024");
    EXPECT_EQ(list.Values("Comment"), "a=b");
    EXPECT_EQ(list.Values("Missing"), "");
    EXPECT_EQ(list.Names(1), "SFXCodeSize");
    EXPECT_EQ(list.Names(0), "");
    list.SetValue("SFXCodeSize", "2048");
    EXPECT_EQ(list[1], "SFXCodeSize=2048");
    // An empty value adds no line for a name that is missing and removes the line of one that is
    // present.
    list.SetValue("TagInfoSize", "");
    EXPECT_EQ(list.Count(), 3);
    list.SetValue("TagInfoSize", "16");
    EXPECT_EQ(list[3], "TagInfoSize=16");
    list.SetValue("Comment", "");
    EXPECT_EQ(list.IndexOfName("Comment"), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(SupportStringList, TextSplitsAtEveryLineBreakAndEndsLinesWithCrLf) {
    TStringList list;
    const char raw[] = "a\r\nb\rc\nd\r\r\ne\n\nf\0ignored";
    // The explicit length carries the embedded zero into the string; SetText then ends the text
    // there.
    list.SetText(std::string(raw, sizeof raw - 1));
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b", "c", "d", "", "e", "", "f"}));
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\nf\r\n");
    list.SetText("last\r\n");
    EXPECT_EQ(list.Count(), 1);
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);

    TMemoryStream s;
    list.SetText("C:\\Target\\\nrest");
    list.SaveToStream(s);
    s.SetPosition(0);
    TStringList back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.Lines(), list.Lines());
}
