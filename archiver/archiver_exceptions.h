// The engine's own failures. Each carries one catalogue text as its message, so what
// the user reads is in the component's language. Failures that are not the archive's
// fault (an unknown version, no free temporary name, an empty folder path) are raised
// as the general Exception instead, as callers tell the two apart.
#pragma once

#include "platform/exceptions.h"

class EArchiver : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EArchiver"; }
};

// A compressed block did not inflate into the block buffer.
class EArchiverUncompress : public EArchiver {
public:
    using EArchiver::EArchiver;
    const char* ClassName() const noexcept override { return "EArchiverUncompress"; }
};

// A block's check value does not match its bytes.
class EArchiverBadCRC : public EArchiver {
public:
    using EArchiver::EArchiver;
    const char* ClassName() const noexcept override { return "EArchiverBadCRC"; }
};

// The check value of an enciphered block does not match: most likely the wrong key.
class EArchiverBadKey : public EArchiver {
public:
    using EArchiver::EArchiver;
    const char* ClassName() const noexcept override { return "EArchiverBadKey"; }
};
