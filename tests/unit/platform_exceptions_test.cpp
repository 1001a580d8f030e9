/*
 * Checks the texts that the platform exceptions build from their arguments, and that a stream in
 * memory raises EReadError when it cannot deliver the full count.
 */
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/stream.h"

TEST(PlatformExceptions, CarryTheirTexts) {
    EXPECT_EQ(EInOutError(2).Message(), "File not found");
    // Code 2 has a text of its own; 5 shows the fallback with the bare number.
    EXPECT_EQ(EInOutError(5).Message(), "I/O error 5");
    EXPECT_EQ(EReadError().Message(), "Stream read error");
    EXPECT_EQ(EWriteError().Message(), "Stream write error");
    EXPECT_EQ(EFOpenError("C:\\a.arc").Message(), "Cannot open file C:\\a.arc");
    EXPECT_EQ(EFCreateError("C:\\a.arc").Message(), "Cannot create file C:\\a.arc");
    EXPECT_EQ(EConvertError::CannotAssign("nil", "TMessages").Message(), "Cannot assign a nil to a TMessages");
    EXPECT_EQ(EListError(0).Message(), "List index out of bounds (0)");
    EXPECT_STREQ(EAbort().ClassName(), "EAbort");
}

TEST(MemoryStream, ReadExactlyRaisesOnShortData) {
    TMemoryStream s({1, 2, 3});
    uint8_t buf[4] = {};
    s.ReadBuffer(buf, 2);
    EXPECT_EQ(buf[1], 2);
    // Two of three bytes are read, so one is left where two are wanted.
    EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
    EXPECT_THROW(s.ReadBuffer(buf, -1), EReadError);
}
