// The scalar encodings of archive fields: little-endian integers and words, the
// 10-byte x87 extended real, and length-prefixed strings. Every read goes through the
// stream's read-exactly, so a short stream raises "Stream read error".
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

using TDateTime = double;  // days since 1899-12-30; the fraction is the time of day

int32_t ReadInteger(TStream& s);
void WriteInteger(TStream& s, int32_t value);
uint16_t ReadWord(TStream& s);
void WriteWord(TStream& s, uint16_t value);
uint8_t ReadByte(TStream& s);
void WriteByte(TStream& s, uint8_t value);

// Exact conversion between the 10-byte extended real and double, without relying on
// long double: exact for every value a double can hold (dates and byte counts),
// rounded to nearest-even otherwise; zero, sign, denormals, infinities and NaN are
// carried over.
double ExtendedToDouble(const uint8_t bytes[10]);
void DoubleToExtended(double value, uint8_t bytes[10]);
double ReadExtended(TStream& s);
void WriteExtended(TStream& s, double value);

// A length N then N bytes, taken verbatim. A negative N or one larger than what the
// stream still holds raises "Stream read error" before anything is allocated.
void ReadString(TStream& s, std::string& out);
std::string ReadString(TStream& s);
void WriteString(TStream& s, const std::string& value);
