/*
 * Runs a block cipher supplied by a derived class over a byte array or a file, in ECB, CBC or CFB
 * mode. Encrypt and Decrypt start a new chain unless told to continue, then bring the input into
 * DataBuffer. From there the mode routine passes it piece by piece through BlockRegister and
 * writes the result to OutputPointer. The feedback register outlives a call, which is what links
 * the pieces of a longer input. A derived class must have set CipherBlockSize before a mode
 * routine runs.
 */
#include "crypto/crypto.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "crypto/secure_wipe.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

TCrypto::TCrypto(TComponent* owner) : TComponent(owner) {}

TCrypto::~TCrypto() {
    MarkDestroying();
    FeedbackRegister.reset();
    // The string's own destructor releases the characters without clearing them, so they are
    // overwritten while still owned.
    crypto::SecureWipe(Key);
}

void TCrypto::SetKey(const std::string& key) {
    // Assignment may reuse the old buffer or free it; either way the old text
    // must be gone first.
    crypto::SecureWipe(Key);
    Key = key;
}

void TCrypto::ClearKey() {
    // The wipe goes by the length of the text, so it must come before clear, which sets that
    // length to zero.
    crypto::SecureWipe(Key);
    Key.clear();
}

void TCrypto::EncipherBlock() { throw EAbstractError(); }
void TCrypto::DecipherBlock() { throw EAbstractError(); }
void TCrypto::PrepareKey() { throw EAbstractError(); }

void TCrypto::EncryptBuffer() {
    switch (CipherMode) {
        case TCipherMode::ECBMode: EncryptECB(); break;
        case TCipherMode::CBCMode: EncryptCBC(); break;
        case TCipherMode::CFBMode: EncryptCFB(); break;
        default: break;
    }
}

void TCrypto::DecryptBuffer() {
    switch (CipherMode) {
        case TCipherMode::ECBMode: DecryptECB(); break;
        case TCipherMode::CBCMode: DecryptCBC(); break;
        case TCipherMode::CFBMode: DecryptCFB(); break;
        default: break;
    }
}

void TCrypto::Decrypt(bool Continue) {
    if (!Continue) StartChain();
    switch (InputType) {
        case TSourceType::SourceFile: DecryptFile(); break;
        case TSourceType::SourceByteArray: ProcessByteArray(false); break;
        default: break;  // SourceString: nothing is done with text input
    }
}

void TCrypto::Encrypt(bool Continue) {
    if (!Continue) StartChain();
    switch (InputType) {
        case TSourceType::SourceFile: EncryptFile(); break;
        case TSourceType::SourceByteArray: ProcessByteArray(true); break;
        default: break;
    }
}

void TCrypto::ProcessByteArray(bool encipher) {
    if (InputLength > MaxInputLength)
        throw Exception("Cipher input of " + std::to_string(InputLength) +
                        " bytes exceeds the work buffer of " + std::to_string(MaxInputLength) + " bytes");
    // An empty array leaves both pointers untouched, though a new chain has already been started
    // by then.
    if (InputLength == 0) return;
    // Copied first, so that the caller may pass the same bytes as input and output.
    std::memcpy(DataBuffer, InputPointer, InputLength);
    if (encipher)
        EncryptBuffer();
    else
        DecryptBuffer();
}

void TCrypto::StartChain() {
    // ECB carries nothing from block to block, so only the other two modes load the register.
    PrepareKey();
    if (CipherMode == TCipherMode::CBCMode || CipherMode == TCipherMode::CFBMode) LoadFeedbackRegister();
}

unsigned TCrypto::BlockSize() const {
    if (CipherBlockSize == 0 || CipherBlockSize > sizeof(BlockRegister)) throw EAbstractError();
    return CipherBlockSize;
}

void TCrypto::LoadFeedbackRegister() {
    const unsigned b = BlockSize();
    // A generated vector stays in IVector, where the caller can fetch it for deciphering; later
    // chains reuse it until the caller changes it.
    if (IVector.empty()) GenerateIVector();
    if (!FeedbackRegister) FeedbackRegister = std::make_unique<uint8_t[]>(b);
    // A vector shorter than a block fills the rest of the register with zeros
    // rather than reading past its end.
    const size_t n = std::min<size_t>(b, IVector.size());
    std::memcpy(FeedbackRegister.get(), IVector.data(), n);
    std::memset(FeedbackRegister.get() + n, 0, b - n);
}

void TCrypto::GenerateIVector() {
    const unsigned b = BlockSize();
    std::random_device device;
    const auto clock = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{device(), device(), device(), device(), static_cast<uint32_t>(clock),
                       static_cast<uint32_t>(clock >> 32)};
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> printable(0, 92);
    IVector.assign(b, '\0');
    // The sum runs from 33 to 125, so the vector holds visible ASCII characters only, with no
    // space or zero byte.
    for (char& c : IVector) c = static_cast<char>(33 + printable(engine));
}

void TCrypto::ShiftFeedback(const uint8_t* cipher, unsigned count) {
    const unsigned b = CipherBlockSize;
    uint8_t* f = FeedbackRegister.get();
    // With b = 8 and count = 3, bytes 3 to 7 move to 0 to 4 and the new cipher bytes fill 5 to 7.
    // The ranges overlap, hence memmove. A full block replaces the whole register.
    if (count < b) std::memmove(f, f + count, b - count);
    std::memcpy(f + (b - count), cipher, count);
}

void TCrypto::PadInput(unsigned blockSize) {
    // Rounds up: 13 bytes in 8-byte blocks give (13 + 7) / 8 * 8 = 16, so three zeros are added.
    // The block size must not be zero, which BlockSize has ruled out for the callers.
    const unsigned padded = (InputLength + blockSize - 1) / blockSize * blockSize;
    if (padded > sizeof(DataBuffer))
        throw Exception("Cipher input of " + std::to_string(InputLength) + " bytes does not fit the work buffer once padded");
    std::memset(DataBuffer + InputLength, 0, padded - InputLength);
    // The caller sees the padded length, and nothing records the original one, so deciphering
    // returns the zeros as data.
    InputLength = static_cast<uint16_t>(padded);
}

void TCrypto::EncryptECB() {
    const unsigned b = BlockSize();
    PadInput(b);
    auto* out = static_cast<uint8_t*>(OutputPointer);
    for (unsigned o = 0; o < InputLength; o += b) {
        std::memcpy(BlockRegister, DataBuffer + o, b);
        EncipherBlock();
        std::memcpy(out + o, BlockRegister, b);
    }
}

void TCrypto::DecryptECB() {
    const unsigned b = BlockSize();
    PadInput(b);
    auto* out = static_cast<uint8_t*>(OutputPointer);
    for (unsigned o = 0; o < InputLength; o += b) {
        std::memcpy(BlockRegister, DataBuffer + o, b);
        DecipherBlock();
        std::memcpy(out + o, BlockRegister, b);
    }
}

void TCrypto::EncryptCBC() {
    const unsigned b = BlockSize();
    // Only a first call with Continue true arrives without a register.
    if (!FeedbackRegister) LoadFeedbackRegister();
    PadInput(b);
    auto* out = static_cast<uint8_t*>(OutputPointer);
    uint8_t* f = FeedbackRegister.get();
    for (unsigned o = 0; o < InputLength; o += b) {
        for (unsigned i = 0; i < b; ++i) BlockRegister[i] = DataBuffer[o + i] ^ f[i];
        EncipherBlock();
        // The cipher block just made is mixed into the next plain block, which may belong to the
        // next call.
        std::memcpy(f, BlockRegister, b);
        std::memcpy(out + o, BlockRegister, b);
    }
}

void TCrypto::DecryptCBC() {
    const unsigned b = BlockSize();
    if (!FeedbackRegister) LoadFeedbackRegister();
    PadInput(b);
    auto* out = static_cast<uint8_t*>(OutputPointer);
    uint8_t* f = FeedbackRegister.get();
    for (unsigned o = 0; o < InputLength; o += b) {
        std::memcpy(BlockRegister, DataBuffer + o, b);
        DecipherBlock();
        for (unsigned i = 0; i < b; ++i) BlockRegister[i] ^= f[i];
        // The cipher block must be saved before the result is written, because ProcessFile lets
        // OutputPointer point at DataBuffer itself.
        std::memcpy(f, DataBuffer + o, b);
        std::memcpy(out + o, BlockRegister, b);
    }
}

void TCrypto::EncryptCFB() {
    const unsigned b = BlockSize();
    if (!FeedbackRegister) LoadFeedbackRegister();
    auto* out = static_cast<uint8_t*>(OutputPointer);
    for (unsigned p = 0; p < InputLength;) {
        // CFB needs no padding: 13 bytes in 8-byte blocks go as 8 and then 5, and InputLength
        // stays 13. A short piece shifts the register by less than a block, so deciphering must
        // split its calls at the same places.
        const unsigned c = std::min<unsigned>(b, InputLength - p);
        // The cipher works in place, so it gets a copy; ShiftFeedback still needs the old
        // register.
        std::memcpy(BlockRegister, FeedbackRegister.get(), b);
        EncipherBlock();
        for (unsigned i = 0; i < c; ++i) out[p + i] = DataBuffer[p + i] ^ BlockRegister[i];
        ShiftFeedback(out + p, c);
        p += c;
    }
}

void TCrypto::DecryptCFB() {
    const unsigned b = BlockSize();
    if (!FeedbackRegister) LoadFeedbackRegister();
    auto* out = static_cast<uint8_t*>(OutputPointer);
    for (unsigned p = 0; p < InputLength;) {
        const unsigned c = std::min<unsigned>(b, InputLength - p);
        std::memcpy(BlockRegister, FeedbackRegister.get(), b);
        // CFB runs the cipher forward in both directions.
        EncipherBlock();
        // The register takes the cipher bytes, which the next line overwrites when input and
        // output are the same buffer.
        ShiftFeedback(DataBuffer + p, c);
        for (unsigned i = 0; i < c; ++i) out[p + i] = DataBuffer[p + i] ^ BlockRegister[i];
        p += c;
    }
}

void TCrypto::DecryptFile() { ProcessFile(false); }
void TCrypto::EncryptFile() { ProcessFile(true); }

void TCrypto::ProcessFile(bool encipher) {
    // The input is only read, so a read-only file deciphers as well as any other.
    TFileStream input(InputFilePath, fmOpenRead | fmShareDenyWrite);
    TFileStream output(OutputFilePath, fmCreate);
    // One chain runs through the whole file: the mode routines keep the feedback
    // register from chunk to chunk.
    for (;;) {
        // A chunk is only short at the end of the file, so keep reading until
        // the buffer is full or the file gives nothing more.
        int32_t count = 0;
        while (count < MaxInputLength) {
            const int32_t got = input.Read(DataBuffer + count, MaxInputLength - count);
            if (got < 0) throw EReadError();
            if (got == 0) break;
            count += got;
        }
        InputLength = static_cast<uint16_t>(count);
        InputPointer = DataBuffer;
        // Working in place leaves the result in DataBuffer for the write below, with InputLength
        // grown by any padding. The caller's own values of these three fields are lost.
        OutputPointer = DataBuffer;
        if (InputLength > 0) {
            if (encipher)
                EncryptBuffer();
            else
                DecryptBuffer();
            // A short write is a full disk or a failing device, never success.
            output.WriteBuffer(DataBuffer, InputLength);
        }
        // Tests count, not InputLength: a last chunk of 4090 bytes padded to 4096 would look full.
        // A file of exactly 8192 bytes takes a third pass that reads nothing and writes nothing.
        if (count != MaxInputLength) break;
    }
}
