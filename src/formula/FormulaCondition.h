// The condition text of a formula record (A_condition), read for the automatic formula
// choice by return period P and duration t and for the return periods of a formula list.
//
// Grammar: pieces separated by "|" (no other separator); each piece is upper-cased, its
// number is everything after its first two characters (read by text::textToFloat), and its
// operator is the first of "P=", "P>", "P≥", "P<", "P≤" it contains (and, independently,
// the first of "T=", "T>", "T≥", "T<", "T≤"). All pieces must hold; an empty text always
// holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class CompareOp { None, Equal, Greater, GreaterEqual, Less, LessEqual };

struct ConditionPiece {
    std::string text;    // the piece, upper-cased
    CompareOp pOp = CompareOp::None;
    CompareOp tOp = CompareOp::None;
    double number = 0;   // everything after the first two characters
};

// Splits and reads a condition text; throws text::ConversionError for a piece whose number
// part is no number (e.g. "T<=120", whose number part begins with "=").
std::vector<ConditionPiece> parseCondition(std::string_view condition);
// True when parseCondition would succeed (for data checks).
bool conditionParses(std::string_view condition, std::string* error = nullptr);
// Whether every piece holds for P and t. Throws like parseCondition.
bool conditionHolds(std::string_view condition, double P, double t);
// The return period of a "P=number" condition: the number after its first two characters.
// Throws text::ConversionError when that is no number.
double conditionReturnPeriod(std::string_view condition);
