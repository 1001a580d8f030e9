/*
 * Reads and writes the archive's header and reads its entry records. Each access to a header first
 * moves the stream to ArchiveStart, which need not be the start of the file. Both the check and
 * the writing take the signature from GetSignature, so a handler that changes it affects the two
 * alike.
 */
#include "archiver/archiver_exceptions.h"
#include "archiver/archiver_root.h"
#include "archiver/support/encoding.h"
#include "archiver/text_format.h"
#include "platform/files.h"
#include "platform/read_ahead_stream.h"

int32_t TArchiverRoot::GetSignature() {
    int32_t signature = kArchiveSignature;
    if (OnGetSignature) OnGetSignature(this, signature);
    return signature;
}

int32_t TArchiverRoot::GetHeaderSize() { return HeaderSize(FHeader); }

// On a foreign signature the header is left cleared except for the signature read, and the stream
// stands just behind it.
bool TArchiverRoot::ReadHeader(TStream& stream, TArchiveHeader& header) {
    header = TArchiveHeader{};
    header.Signature = ReadInteger(stream);
    if (header.Signature != GetSignature()) return false;
    ReadHeaderBody(stream, header);
    return true;
}

void TArchiverRoot::LoadHeader() {
    if (!FArchiveStream) throw EReadError();
    FArchiveStream->SetPosition(ArchiveStart());
    if (!ReadHeader(*FArchiveStream, FHeader)) throw EArchiver(FormatText(FMessages->BadSignature, {FFileName}));
    // Not the archive's fault but the reader's age: the general class, as callers
    // expect.
    if (FHeader.Version > kHighestVersion) throw Exception(FMessages->UnknownVersion);
}

bool TArchiverRoot::ReadHeaderOf(const std::string& fileName, TArchiveHeader& header) {
    if (!platform::FileExists(fileName)) return false;
    try {
        TReadAheadFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        // Must run before ArchiveStart is used, which depends on the offset found for this file.
        ComputeStartOffset(fileName);
        file.SetPosition(ArchiveStart());
        return ReadHeader(file, header);
    } catch (...) {
        return false;
    }
}

void TArchiverRoot::WriteHeader() {
    if (!FArchiveStream) throw EWriteError();
    FArchiveStream->SetPosition(ArchiveStart());
    // Cleared first, so that bytes the handler leaves alone are written as zero and not with their
    // earlier values.
    FHeader.UserData.fill(0);
    if (OnWriteUserData) OnWriteUserData(this, FHeader.UserData);
    WriteHeaderRecord(*FArchiveStream, FHeader, GetSignature());
    AfterHeaderUpdate();
}

void TArchiverRoot::ReadEntry(TFileEntry& entry) {
    CheckSegmentEnd();
    if (!FArchiveStream) throw EReadError();
    ReadEntryRecord(*FArchiveStream, entry);
}
