#include "cli/CliChecks.h"

namespace pluvora::cli {

Json designChecksJson(const std::vector<calc::DesignFinding>& findings) {
    Json list = Json::array();
    for (const calc::DesignFinding& f : findings) {
        const calc::DesignLimit& l = f.limit();
        Json o = Json::object();
        o["check"] = l.subject;
        o["value"] = f.value;
        // A capacity is held against its segment's design flow, in the limit's unit (L/s).
        o["limit"] = f.kind == calc::DesignCheckKind::PipeCapacity ? f.reference : l.limit;
        o["unit"] = l.unit;
        o["rule"] = f.limitText();
        o["passed"] = f.passed;
        o["standard"] = l.standard;
        o["clause"] = l.clause;
        list.push_back(std::move(o));
    }
    return list;
}

}  // namespace pluvora::cli
