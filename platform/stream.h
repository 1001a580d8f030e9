// Byte streams: the abstract stream with read-exactly and write-exactly, a file
// stream opened in the modes the engine uses, and a memory stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Transfer up to count bytes; return how many were moved.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    int64_t Size();

    // Read or write exactly count bytes, else EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);

protected:
    // What to say when a write came up short; empty for the plain "Stream write error".
    virtual std::string WriteFailureText() const { return {}; }
};

// File open modes: an access value combined with one share value, or fmCreate.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    // Create (or truncate) for reading and writing.
    fmCreate = 0xFFFF,
    // Create a new file that must not exist yet (nor any link at that name).
    fmCreateNew = 0xFFFE,
    // As fmCreateNew, and readable by its owner only: for files that hold deciphered
    // data in a shared folder.
    fmCreatePrivate = 0xFFFD,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError ("Cannot open file %s") or, for fmCreate/fmCreateNew,
    // EFCreateError ("Cannot create file %s"). The name is a Windows-style path.
    TFileStream(const std::string& fileName, uint16_t mode);
    struct Impl;
    // Takes over a file that the platform layer opened itself (destination.h); its
    // error texts name fileName.
    TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    // count bytes at position (fewer at the end of the file), in one system call where
    // the system reads at a position (POSIX), else a move and a read. Where the stream
    // stands afterwards is not said: a caller that reads this way keeps its own place.
    int32_t ReadAt(int64_t position, void* buffer, int32_t count);

    const std::string& FileName() const { return fileName_; }

    // Last-write time through the open handle, as a packed DOS date-time in local
    // time (date in the high word). Both return false when the system refuses.
    bool GetLastWriteDos(uint32_t& dosDateTime) const;
    bool SetLastWriteDos(uint32_t dosDateTime);

    // The port's handle, for the platform layer only.
    Impl& PortHandle() { return *impl_; }
    // The system's own handle of the open file (a HANDLE on Windows, the descriptor
    // on POSIX), for a caller that asks the system about the file itself. It stays
    // the stream's: never closed or kept beyond the stream's life.
    void* SystemHandle() const;

protected:
    std::string WriteFailureText() const override;

private:
    std::string fileName_;
    std::unique_ptr<Impl> impl_;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t>& Bytes() { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};
