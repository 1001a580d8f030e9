/*
 * Supplies the code and tag sizes of a self-extracting module, read from the version strings of an
 * existing file or taken from the defaults if there is no such file. It also holds the language
 * and empty steps around generation.
 */
#include "archiver/sfx_generator.h"

#include <limits>

#include "archiver/support/files.h"
#include "archiver/support/string_list.h"
#include "platform/files.h"

namespace {

// Decimal text with an optional sign that fits 32 bits; anything else reads as 0.
int32_t DecimalOrZero(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // One more than the largest positive value is let through so that "-2147483648" can be
        // read; the check after the sign rejects it without the minus. Stopping inside the loop
        // also keeps long digit strings from overflowing 64 bits.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return 0;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

TCustomSFXGenerator::TCustomSFXGenerator(TComponent* owner) : TComponent(owner) {}

// The field is set before the hook runs, so LanguageChanged sees the new value; it runs even if
// the value is the same.
void TCustomSFXGenerator::SetLanguage(TLanguage value) {
    FLanguage = value;
    LanguageChanged();
}

void TCustomSFXGenerator::GetSFXSizes(const std::string& fileName, int32_t& codeSize, int32_t& tagSize) const {
    if (!platform::FileExists(fileName)) {
        codeSize = FDefaultSFXCodeSize;
        tagSize = FDefaultTagInfoSize;
        return;
    }
    TStringList info;
    ReadVersionInfo(fileName, info);
    // The defaults stand in only for a missing file: in an existing one, text that is not a valid
    // number gives 0.
    codeSize = DecimalOrZero(info.Values("SFXCodeSize"));
    tagSize = DecimalOrZero(info.Values("TagInfoSize"));
}

void TCustomSFXGenerator::LanguageChanged() {}

void TCustomSFXGenerator::BeforeGenerate() {}

void TCustomSFXGenerator::AfterGenerate() {}
