// arrow_formats.h: the Arrow format strings this module reads and writes,
// each written here once, and the readable name of each plain type.
//
// A format string is the whole of a type for the plain types ("u" a string
// array with 32-bit offsets, "tdD" days since the epoch as int32); a
// timestamp's also carries its unit and zone ("tsu:UTC"), and a nested
// type's children (and a dictionary's values) are schemas of their own.
#pragma once

#include <optional>
#include <string_view>

namespace datafala::arrow::formats {

inline constexpr std::string_view kInt8 = "c";  // also a dictionary's int8 indices
inline constexpr std::string_view kInt64 = "l";
inline constexpr std::string_view kString = "u";
inline constexpr std::string_view kLargeString = "U";
inline constexpr std::string_view kStringView = "vu";
inline constexpr std::string_view kDate32 = "tdD";
inline constexpr std::string_view kDate64 = "tdm";
inline constexpr std::string_view kList = "+l";
inline constexpr std::string_view kLargeList = "+L";
inline constexpr std::string_view kStruct = "+s";

struct NamedFormat {
  std::string_view format;
  std::string_view name;
};

// The types whose format string says all, with the names pyarrow gives
// them in an error message (the names of its type constructors).
// clang-format off
inline constexpr NamedFormat kPlainTypes[] = {
    {"n", "null"},         {"b", "bool"},          {kInt8, "int8"},          {"C", "uint8"},
    {"s", "int16"},        {"S", "uint16"},        {"i", "int32"},           {"I", "uint32"},
    {kInt64, "int64"},     {"L", "uint64"},        {"e", "halffloat"},       {"f", "float"},
    {"g", "double"},       {"z", "binary"},        {"Z", "large_binary"},    {"vz", "binary_view"},
    {kString, "string"},   {kLargeString, "large_string"}, {kStringView, "string_view"}, {kDate32, "date32"},
    {kDate64, "date64"},   {"tts", "time32[s]"},   {"ttm", "time32[ms]"},    {"ttu", "time64[us]"},
    {"ttn", "time64[ns]"}, {"tDs", "duration[s]"}, {"tDm", "duration[ms]"}, {"tDu", "duration[us]"},
    {"tDn", "duration[ns]"},
};
// clang-format on

// A timestamp: "ts", its unit ('s', 'm', 'u' or 'n'; any other byte is a
// malformed one), ':' and its zone, empty for a naive timestamp.
struct Timestamp {
  char unit;
  std::string_view zone;
};

constexpr std::optional<Timestamp> timestamp_of(std::string_view format) {
  if (format.size() < 4 || format.substr(0, 2) != "ts" || format[3] != ':') return std::nullopt;
  return Timestamp{format[2], format.substr(4)};
}

}  // namespace datafala::arrow::formats
