// The small value types of the archive container: its switches, the error action,
// the operation kinds and the state flags, and the entry copies of its file directory.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "archiver/format.h"

// A set of enumeration values stored as bits, bit i standing for ordinal i, so that
// it keeps the width its stored form has.
template <class E, class Bits>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values) {
        for (E v : values) bits_ |= Bit(v);
    }
    static constexpr TEnumSet FromBits(Bits bits) {
        TEnumSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr Bits ToBits() const { return bits_; }

    constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TEnumSet& Include(E v) {
        bits_ = static_cast<Bits>(bits_ | Bit(v));
        return *this;
    }
    constexpr TEnumSet& Exclude(E v) {
        bits_ = static_cast<Bits>(bits_ & ~Bit(v));
        return *this;
    }

    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;
    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(static_cast<Bits>(a.bits_ | b.bits_)); }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) { return FromBits(static_cast<Bits>(a.bits_ & ~b.bits_)); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(static_cast<Bits>(a.bits_ & b.bits_)); }

private:
    static constexpr Bits Bit(E v) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(v)); }
    Bits bits_ = 0;
};

// The switches of an archive component, in the ordinal order of their stored bits.
enum TOption : uint8_t {
    oStoreEmptyFolders,
    oShowEmptyFolders,
    oCreateReadOnly,
    oCreateSolidArchives,
    oCompress,
    oCrypt,
    oEraseFirstDisk,
    oEraseNewDisk,
    oConfirmFileDeletion,
    oEnumerateAfterOpen,
    oIncludeStartingDirectory,
    oRecurseFolders,
    oOpenSingleSegment,
    oRestorePath,
    oSecureAccess,
    oWriteSFXCode,
    oEncryptFiles,
    oMaintainFileDirectory,
    oNoSpanning,
};
using TOptions = TEnumSet<TOption, uint32_t>;

inline constexpr TOptions kDefaultOptions{oStoreEmptyFolders, oCompress,       oEraseNewDisk, oConfirmFileDeletion,
                                          oRecurseFolders,    oRestorePath,    oSecureAccess};

// What happens after a file failed: skip it, stop, or ask the user.
enum TErrorAction : uint8_t { eaContinue, eaAbort, eaAsk };

// The kind of the running operation: it decides which key is asked for and whether a
// later segment may raise the byte total.
enum TArchiverOperation : uint8_t { opNone, opWrite, opExtract, opList };

// asFirstHalf / asSecondHalf split the percentage between two consecutive phases;
// the other two belong to the extraction engine.
enum TArchiverState : uint8_t { asFirstHalf, asSecondHalf, asReadingData, asSkippingEntry };
using TArchiverStates = TEnumSet<TArchiverState, uint16_t>;

// One entry of the file directory: its own copy of the record.
struct TFileObject {
    TFileEntry Entry;
};
