// The figures of GB 50014-2021《室外排水设计标准》 that the help pictures show (drawn by
// tools/docgen/HelpPictures.cpp), each with its clause and the page it was read from, and the
// tables of the standard the pictures name without their figures, because these could not be
// read from a source (the pages found hold those tables only as pictures).
//
// Header-only and free of Qt, so that the picture generator and the tests read one list.
#pragma once

#include <array>
#include <string_view>

namespace pluvora::app {

// One figure of the standard as a help picture shows it.
struct StandardFigure {
    int tag;                  // the help picture (1..9)
    std::string_view item;    // what it applies to, "非中心城区下穿立交道路"
    std::string_view rule;    // the figure as the clause states it, "不应小于10年"
    std::string_view clause;  // "第4.1.3条第4款"
    std::string_view source;  // the page the clause was read from
};

// A table of the standard that a help picture names but does not reproduce.
struct StandardGap {
    int tag;
    std::string_view table;  // "表4.1.3"
    std::string_view what;   // "各城镇类型、城区类型的雨水管渠设计重现期"
    std::string_view clause; // the clause that refers to the table
};

inline constexpr std::string_view kOutdoorStandard = "GB 50014-2021";

// 室外排水设计标准 GB50014-2021, 4.1 设计流量 (clause 4.1.3 with its items; table 4.1.3 itself
// is a picture there).
inline constexpr std::string_view kSourceDesignFlow =
    "http://www.hz-glkj.com/contentServlet?chapter=4.1+%E8%AE%BE%E8%AE%A1%E6%B5%81%E9%87%8F"
    "&title=%E5%AE%A4%E5%A4%96%E6%8E%92%E6%B0%B4%E8%AE%BE%E8%AE%A1%E6%A0%87%E5%87%86+GB50014-2021";
// 建标库, 室外排水设计标准 GB50014-2021, 5.2 水力计算 (clauses 5.2.1-5.2.11; tables 5.2.x are
// pictures there).
inline constexpr std::string_view kSourceHydraulics = "http://www.jianbiaoku.com/webarbs/book/158183/4579080.shtml";

inline constexpr std::array<StandardFigure, 7> kStandardFigures{{
    // 设计重现期
    {1, "人口密集、内涝易发且经济条件较好的城镇", "应采用规定的设计重现期上限", "第4.1.3条第1款", kSourceDesignFlow},
    {1, "中心城区下穿立交道路", "按表4.1.3中“中心城区地下通道和下沉式广场等”执行", "第4.1.3条第4款", kSourceDesignFlow},
    {1, "非中心城区下穿立交道路", "不应小于10年", "第4.1.3条第4款", kSourceDesignFlow},
    {1, "高架道路", "不应小于5年", "第4.1.3条第4款", kSourceDesignFlow},
    // 最小管径和最小坡度
    {7, "雨水管道和合流管道", "应按满流计算", "第5.2.4条第2款", kSourceHydraulics},
    {7, "雨水管道和合流管道（满流时）", "最小设计流速应为0.75m/s", "第5.2.7条第2款", kSourceHydraulics},
    {7, "管道在坡度变陡处的管径", "由大变小不得超过2级，且不得小于相应条件下的最小管径", "第5.2.11条", kSourceHydraulics},
}};

inline constexpr std::array<StandardGap, 3> kStandardGaps{{
    {1, "表4.1.3", "各城镇类型、城区类型的雨水管渠设计重现期（年）", "第4.1.3条"},
    {5, "径流系数表", "各种地面的径流系数", ""},
    {7, "表5.2.10", "最小管径和相应最小设计坡度", "第5.2.10条"},
}};

}  // namespace pluvora::app
