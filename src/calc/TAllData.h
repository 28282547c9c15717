// The one record of all inputs and results of a calculation. The driver fills the
// inputs, the intensity evaluation and the conveyance sizing write the results, and the
// detailed outdoor calculation reuses it once per segment. It is never reset between
// calculations: each run overwrites what it sets and leaves the rest.
//
// Units: P years, t and t1 minutes, F m², slopes ‰, diameters mm, velocities m/s,
// flows L/s, m³/s or m³/h as the suffix says, intensities L/s·ha, mm/min, mm/h.
#pragma once

#include <string>

struct TAllData {
    std::string Province;
    std::string City;
    double A_重现期 = 0;
    double A_降雨历时 = 0;
    double A_地面集水时间t1 = 0;
    double A_流量校正系数 = 0;
    double A_汇水面积 = 0;
    double A_综合径流系数 = 0;
    double A_管道数量 = 0;
    std::string A_管道材质;
    bool A_按内径计算 = false;
    double A_暴雨强度_LSha = 0;
    double A_暴雨强度_MmMin = 0;
    double A_暴雨强度_MmH = 0;
    double A_单位雨水流量_ls = 0;
    double A_单位雨水流量_m3s = 0;
    double A_单位雨水流量_m3h = 0;
    double A_总雨水流量_ls = 0;
    double A_总雨水流量_m3s = 0;
    double A_总雨水流量_m3h = 0;
    double A_雨水流量_ls = 0;
    double A_雨水流量_m3s = 0;
    double A_雨水流量_m3h = 0;
    double A_明沟宽_m = 0;
    double A_明沟水深_m = 0;
    double A_明沟流速_ms = 0;
    double A_明沟粗糙系数 = 0;
    double A_明沟边坡系数 = 0;
    double A_明沟最大流量_ls = 0;
    double A_明沟最大流量_m3s = 0;
    double A_明沟最大流量_m3h = 0;
    bool A_横管状态 = false;
    double A_横管坡度 = 0;
    double A_横管流速_ms = 0;
    double A_横管排水能力_ls = 0;
    double A_横管排水能力_m3s = 0;
    double A_横管排水能力_m3h = 0;
    double A_横管管径 = 0;
    double A_横管计算管径 = 0;
    std::string A_横管管径前缀;
    bool A_悬吊管状态 = false;
    double A_悬吊管坡度 = 0;
    double A_悬吊管流速_ms = 0;
    double A_悬吊管排水能力_ls = 0;
    double A_悬吊管排水能力_m3s = 0;
    double A_悬吊管排水能力_m3h = 0;
    double A_悬吊管管径 = 0;
    double A_悬吊管计算管径 = 0;
    std::string A_悬吊管管径前缀;
    std::string A_立管管径;
    double A_立管排水能力_ls = 0;
    bool A_是复算 = false;
};
