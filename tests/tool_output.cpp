#include "tool_output.h"

#include <cstdio>

namespace d88test {

std::string recognised(uint8_t letter)
{
    return std::string("Disk ") + static_cast<char>(letter) +
           " \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
}

std::string musName(int k)
{
    char name[8];
    std::snprintf(name, sizeof name, "MUS%02d", k);
    return name;
}

const std::vector<std::string>& outputNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list{"PROG"};
        for (int k = 0; k < 12; ++k) {
            list.push_back(musName(k));
        }
        return list;
    }();
    return names;
}

std::string cuttingLines(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        out += "cutting ... " + name + "\n";
    }
    return out;
}

Bytes expectedFile(const std::string& name)
{
    if (name == "PROG") {
        return sectorRun(1, 1, 104);
    }
    return sectorRun(62 + std::stoi(name.substr(3)), 9, 16);
}

} // namespace d88test
