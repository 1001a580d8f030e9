// The base of a self-extracting file generator. An extractor that refers to one asks
// it where an archive appended to an executable begins: the executable's version
// strings "SFXCodeSize" and "TagInfoSize" give the size of its code and of the tag
// block that follows.
#pragma once

#include <cstdint>
#include <string>

#include "archiver/messages.h"
#include "platform/component.h"

class TCustomSFXGenerator : public TComponent {
public:
    explicit TCustomSFXGenerator(TComponent* owner);

    const char* ClassName() const override { return "TCustomSFXGenerator"; }

    TLanguage Language() const { return FLanguage; }
    // Every assignment tells LanguageChanged, the same value included.
    void SetLanguage(TLanguage value);

    // The code and tag sizes of the named file: from its version strings when the
    // file exists (0 for a value that is missing or no decimal number), else the
    // generator's defaults.
    void GetSFXSizes(const std::string& fileName, int32_t& codeSize, int32_t& tagSize) const;

protected:
    // Extension points of a generator that writes executables; they do nothing here.
    virtual void LanguageChanged();
    virtual void BeforeGenerate();
    virtual void AfterGenerate();

    int32_t FDefaultSFXCodeSize = 0;
    int32_t FDefaultTagInfoSize = 0;

private:
    TLanguage FLanguage = lgAutomatic;
};
