#include "formula/FormulaCondition.h"

#include <functional>
#include <unordered_map>

#include "text/Number.h"
#include "text/Text.h"

namespace {

// The number after the first two (UTF-8) characters of a condition piece.
double numberAfterOperator(std::string_view piece) {
    return pluvora::text::textToFloat(piece.substr(pluvora::text::SkipCharacters(piece, 2)));
}

CompareOp findOp(const std::string& piece, char letter) {
    static const struct {
        const char* suffix;
        CompareOp op;
    } ops[] = {{"=", CompareOp::Equal},
               {">", CompareOp::Greater},
               {"\u2265", CompareOp::GreaterEqual},
               {"<", CompareOp::Less},
               {"\u2264", CompareOp::LessEqual}};
    for (const auto& o : ops)
        if (piece.find(std::string(1, letter) + o.suffix) != std::string::npos) return o.op;
    return CompareOp::None;
}

bool compare(CompareOp op, double value, double number) {
    switch (op) {
    case CompareOp::Equal: return value == number;
    case CompareOp::Greater: return value > number;
    case CompareOp::GreaterEqual: return value >= number;
    case CompareOp::Less: return value < number;
    case CompareOp::LessEqual: return value <= number;
    case CompareOp::None: return false;
    }
    return false;
}

}  // namespace

std::vector<ConditionPiece> parseCondition(std::string_view condition) {
    std::vector<ConditionPiece> pieces;
    if (condition.empty()) return pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = condition.find('|', start);
        ConditionPiece piece;
        piece.text = pluvora::text::ToUpperAscii(
            std::string(condition.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        piece.number = numberAfterOperator(piece.text);
        piece.pOp = findOp(piece.text, 'P');
        piece.tOp = findOp(piece.text, 'T');
        pieces.push_back(std::move(piece));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return pieces;
}

bool conditionParses(std::string_view condition, std::string* error) {
    try {
        parseCondition(condition);
        return true;
    } catch (const pluvora::text::ConversionError& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {

// The pieces of a condition text, read once per text and thread: the formula choice asks
// the same few conditions at every point of a curve or a storm. A text that cannot be
// read is not kept (it throws again each time).
const std::vector<ConditionPiece>& piecesOf(std::string_view condition) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    thread_local std::unordered_map<std::string, std::vector<ConditionPiece>, Hash, std::equal_to<>> read;
    if (auto it = read.find(condition); it != read.end()) return it->second;
    std::vector<ConditionPiece> pieces = parseCondition(condition);
    if (read.size() >= 1024) read.clear();
    return read.emplace(std::string(condition), std::move(pieces)).first->second;
}

}  // namespace

bool conditionHolds(std::string_view condition, double P, double t) {
    const auto& pieces = piecesOf(condition);
    std::size_t count = 0;
    for (const auto& piece : pieces) {
        if (piece.pOp != CompareOp::None && compare(piece.pOp, P, piece.number)) ++count;
        if (piece.tOp != CompareOp::None && compare(piece.tOp, t, piece.number)) ++count;
    }
    return count == pieces.size();
}

double conditionReturnPeriod(std::string_view condition) { return numberAfterOperator(condition); }
