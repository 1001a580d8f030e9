// The SFX generator reads the code and tag sizes from the version strings of a real
// executable: this test program carries them in its own version resource.
#include <gtest/gtest.h>

#include "archiver/sfx_generator.h"
#include "platform/files.h"

TEST(SfxGeneratorOnWindows, ReadsTheSizesFromTheVersionStrings) {
    TCustomSFXGenerator generator(nullptr);
    int32_t code = 0, tag = 0;
    generator.GetSFXSizes(platform::GetModuleFileName(), code, tag);
    EXPECT_EQ(code, 123392);
    EXPECT_EQ(tag, 260);
}
