#include "database/RegionLists.h"

#include <algorithm>
#include <array>
#include <utility>

#include "database/FormulaDatabase.h"
#include "database/UserFormulaFile.h"
#include "platform/Encoding.h"
#include "text/Text.h"

namespace pluvora::database {
namespace {

// GB2312 level 1 is ordered by pinyin: the first code of each letter's range.
struct Level1Range {
    unsigned code;  // lead * 256 + trail
    char letter;
};
constexpr std::array<Level1Range, 23> kLevel1 = {{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};
constexpr unsigned kLevel1Last = 0xD7FE;

// Level-1 rows that lie wholly in one letter's range: a GBK extension character (trail
// byte outside 0xA1..0xFE) in such a row takes that letter.
constexpr std::array<unsigned char, 20> kWholeRows = {0xB1, 0xB3, 0xB5, 0xBA, 0xBC, 0xBD, 0xBE, 0xC1, 0xC3, 0xC7,
                                                      0xC9, 0xCA, 0xCC, 0xCF, 0xD0, 0xD2, 0xD3, 0xD5, 0xD6, 0xD7};

// GB2312 level 2 (lead 0xD8..0xF7, trail 0xA1..0xFE) is ordered by radical: one letter per
// character (a blank for three characters).
constexpr std::array<const char*, 32> kLevel2 = {
    "CJWGNSPGCGNESYPBTYYZDXYKYGTDJNMJQMBSGZSCYJSYYZPGKBZGYCYWYKGKLJSWKPJQHYZWDDZLSGMRYPYWWCCKZNKYDG",
    "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJZXDTTSQZYCDXXHGCKBPHFFSSYYBGMXLPBYLLLHLX",
    "SPZMYJHSOJNGHDZQYKLGJHXGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCDJEWQJBDZBXGZNZCPWHKXHQKMWFBPBY",
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJJSDCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYBN",
    "PTSDKDYLHGYMYLCXPYCJNDQJWXQXFYYFJLEJBZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJLX",
    "QGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL",
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMCYKLDYXZPWLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH",
    "ZXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDQMMZNGMMCLGWZSZXZJFZNMLZZTHCS",
    "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNKNNLHLYYQYHWZPTCZG",
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCPCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY",
    "SYGLNSCMHCWWMNZJJLXXHCHSYD CTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYSDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX",
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHZPQSQSCFYMMDMGBWHWLGSLLYSDLMLXPTHMJ",
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL",
    "SLDCLRPBHZHXYYFHBBGDMYCNQQWLQHJJZYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLXHTZKZJECXJCJNMFBYCSFYWYB",
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPABCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXJYZHWK",
    "YPSGXFZFCDKHJGXDLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZSJCZYDJWBMJKLDDPMJEGXYHYLXHLQYQHKYCW",
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRLZGQTGJHHGJLJAXFGFJZSLCFDQZ",
    "LCLGJDJCSNCLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKJZYZHLYSZQLZNW",
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB",
    "GBMMCJSSCLPQPDXCDYYKYWCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMSS",
    "LLYXQSXSBSJSBBGGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCSDXXLHJHF SXZQHFZMZCZTQCXZXRTT",
    "DJHNNYZQQMNQDMMGLYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN",
    "SPRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYCDYKZDDHQH",
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR",
    "ZJSNFRGJHXPDHYJYBZGDLJCSEZGXLBLHYXTWMABCHECMWYJYZLLJJYHLGBDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS",
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYYJYYCNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCGLZCSHLTOLJNMDDDLNGKAQHQH",
    "JHYKHEZNMSHRP QQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM",
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG",
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYXZQQYDFQJJLZZNZJCDGZYG",
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXBDMXMPHJSGZ",
    "GSZZQLYLWTJPFSYASMCJBTZYYCWMYTCSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS",
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ",
};

char level1Letter(unsigned code) {
    if (code == 0xB2CE) return 'S';
    char letter = 0;
    for (const auto& r : kLevel1)
        if (code >= r.code) letter = r.letter;
    return letter;
}

// The letter of a two-byte character, or 0 for none.
char letterOf(unsigned char lead, unsigned char trail) {
    bool standardTrail = trail >= 0xA1 && trail <= 0xFE;
    if (lead >= 0xB0 && lead <= 0xD7) {
        if (standardTrail) {
            unsigned code = lead * 256u + trail;
            return code <= kLevel1Last ? level1Letter(code) : 0;
        }
        if (std::find(kWholeRows.begin(), kWholeRows.end(), lead) == kWholeRows.end()) return 0;
        return level1Letter(lead * 256u + 0xA1);
    }
    if (lead >= 0xD8 && lead <= 0xF7 && standardTrail) return kLevel2[lead - 0xD8][trail - 0xA1];
    return 0;
}

// UTF-8 -> GBK; a character without a GBK form becomes "?".
std::string toGbkLenient(std::string_view utf8) {
    try {
        return platform::utf8ToGbk(utf8);
    } catch (const platform::EncodingError&) {
    }
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        text::NextCodePoint(utf8, i);
        try {
            out += platform::utf8ToGbk(utf8.substr(start, i - start));
        } catch (const platform::EncodingError&) {
            out += '?';
        }
    }
    return out;
}

// GBK -> UTF-8; a byte sequence that is no GBK character becomes "?".
std::string fromGbkLenient(std::string_view gbk) {
    try {
        return platform::gbkToUtf8(gbk);
    } catch (const platform::EncodingError&) {
    }
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
        auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (i + 1 < gbk.size()) {
            try {
                out += platform::gbkToUtf8(gbk.substr(i, 2));
                i += 2;
                continue;
            } catch (const platform::EncodingError&) {
            }
        }
        out += '?';
        ++i;
    }
    return out;
}

// The sort key of an entry: key, then name, as GBK bytes without regard to ASCII case.
// Letters are upper-cased before the conversion, since a GBK trail byte may have an ASCII
// letter's code; the name itself comes last, so two names that differ only in characters
// without a GBK form (both "?") are still two entries.
RegionList::SortKey sortKey(const RegionEntry& e) {
    std::string name = text::ToUpperAscii(e.name);
    return {toGbkLenient(text::ToUpperAscii(e.key)), toGbkLenient(name), name};
}

}  // namespace

std::string initialsKey(std::string_view utf8) {
    const std::string bytes = toGbkLenient(utf8);
    if (bytes == "\xD6\xD8\xC7\xEC") return "CQ";  // 重庆: the first character would give Z
    std::string key;
    const std::size_t L = bytes.size();
    std::size_t i = 0;
    while (i + 1 < L) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0xA0) {
            char letter = letterOf(lead, static_cast<unsigned char>(bytes[i + 1]));
            if (letter) key += letter;
            i += 2;
        } else {
            key += bytes[i];
            i += 1;
        }
    }
    if (i + 1 == L) key += bytes[i];
    std::erase(key, '[');
    std::erase(key, ']');
    return fromGbkLenient(key);
}

std::string typedKey(std::string_view typed) { return initialsKey(text::ToUpperAscii(text::Trim(typed))); }

void RegionList::add(const std::string& name) {
    RegionEntry entry{initialsKey(name), name};
    auto key = sortKey(entry);
    auto it = std::lower_bound(sortKeys_.begin(), sortKeys_.end(), key);
    if (it != sortKeys_.end() && *it == key) return;
    auto at = it - sortKeys_.begin();
    sortKeys_.insert(it, std::move(key));
    entries_.insert(entries_.begin() + at, std::move(entry));
}

std::vector<std::string> RegionList::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

bool RegionList::contains(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const RegionEntry& e) { return e.name == name; });
}

std::vector<std::string> RegionList::filter(std::string_view typed) const {
    const std::string k = typedKey(typed);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.key.compare(0, k.size(), k) == 0) out.push_back(e.name);
    return out;
}

RegionList buildProvinceList(FormulaDatabase& db, const std::vector<std::string>& userLines) {
    RegionList list;
    for (const auto& p : db.provinces()) list.add(text::Trim(p));
    for (const auto& line : userLines) {
        if (classifyLine(line) != LineKind::Formula) continue;
        auto f = splitFields(line);
        if (f.size() < 2) continue;
        list.add(text::Trim(f[1]));
    }
    return list;
}

RegionList buildCityList(FormulaDatabase& db, const std::vector<std::string>& userLines, const std::string& province) {
    RegionList list;
    const auto deleted = deletedIds(userLines);
    for (const auto& row : db.citiesOfProvince(province)) {
        if (std::find(deleted.begin(), deleted.end(), row.id) != deleted.end()) continue;
        list.add(text::Trim(row.city));
    }
    for (const auto& line : userLines) {
        if (classifyLine(line) != LineKind::Formula) continue;
        auto f = splitFields(line);
        if (f.size() < 3 || text::Trim(f[1]) != province) continue;
        list.add(text::Trim(f[2]));
    }
    return list;
}

}  // namespace pluvora::database
