// The base of the block-cipher components: key text and initialisation vector,
// the input (a file or a byte array), the work buffer, the chaining modes ECB, CBC
// and CFB, and files processed in chunks. A derived class supplies the block size,
// the key schedule and the transformation of one block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"

enum class TSourceType : uint8_t { SourceFile, SourceByteArray, SourceString };
enum class TCipherMode : uint8_t { ECBMode, CBCMode, CFBMode };

class TCrypto : public TComponent {
public:
    // The largest input of one call: the work buffer less the byte that the
    // padding of a full buffer never needs.
    static constexpr uint16_t MaxInputLength = 4096;

    explicit TCrypto(TComponent* owner);
    ~TCrypto() override;
    const char* ClassName() const override { return "TCrypto"; }

    // The key text can be written but never read back; the previous text is wiped
    // before the new one takes its place.
    void SetKey(const std::string& key);

    // Decipher (or encipher) the configured input. Continue false starts a chain:
    // the key schedule is rebuilt and, for CBC and CFB, the feedback register is
    // loaded from IVector. Continue true goes on with the state of the last call.
    // For a byte array, InputLength bytes are taken from InputPointer (so input
    // and output may overlap) and the result goes to OutputPointer; ECB and CBC
    // round InputLength up to a whole number of blocks, and OutputPointer must
    // have room for that many bytes.
    void Decrypt(bool Continue);
    void Encrypt(bool Continue);

    // Published settings.
    TSourceType InputType = TSourceType::SourceFile;
    std::string InputFilePath;   // Windows-style paths
    std::string OutputFilePath;
    std::string InputString;     // kept for the stored settings; nothing reads it
    uint16_t InputLength = 0;
    TCipherMode CipherMode = TCipherMode::ECBMode;
    std::string IVector;

    const void* InputPointer = nullptr;
    void* OutputPointer = nullptr;

protected:
    // Transform the first CipherBlockSize bytes of BlockRegister in place.
    virtual void EncipherBlock();
    virtual void DecipherBlock();
    // Check Key and build the key schedule from it.
    virtual void PrepareKey();
    // Run the mode routine that CipherMode names on DataBuffer.
    virtual void EncryptBuffer();
    virtual void DecryptBuffer();

    void EncryptECB();
    void DecryptECB();
    void EncryptCBC();
    void DecryptCBC();
    void EncryptCFB();
    void DecryptCFB();

    void StartChain();
    void LoadFeedbackRegister();
    void GenerateIVector();
    // Feed the feedback register with count cipher bytes (count <= block size).
    void ShiftFeedback(const uint8_t* cipher, unsigned count);
    void DecryptFile();
    void EncryptFile();

    // The key text for PrepareKey; emptying it must go through ClearKey.
    const std::string& KeyText() const { return Key; }
    void ClearKey();

    std::unique_ptr<uint8_t[]> FeedbackRegister;
    uint8_t DataBuffer[MaxInputLength + 1] = {};
    uint8_t BlockRegister[65] = {};
    uint8_t CipherBlockSize = 0;

private:
    // CipherBlockSize, or EAbstractError when no derived class has set one.
    unsigned BlockSize() const;
    // Pad DataBuffer with zeros to a whole number of blocks; refuses what would
    // not fit.
    void PadInput(unsigned blockSize);
    void ProcessByteArray(bool encipher);
    void ProcessFile(bool encipher);

    std::string Key;
};
