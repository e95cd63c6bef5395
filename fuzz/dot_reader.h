// The fuzzer's reader of the DOT the map writes, and the check that a
// graph laid out on the grid is laid out as the map promises.
#pragma once

#include <set>
#include <string>

namespace dot {

// The compass the map was drawn with: the built-in words of the eight
// points, or those a run gave with --compass (of which only these pairs).
extern const std::set<std::string> builtin_points;
inline constexpr char given_compass[] = "SOUT=N,NORT=S,UP=E,DOWN=NW,WEST=UP,N=DOWN,*END=SE";
extern const std::set<std::string> given_points;
extern const std::set<std::string> *points;

bool utf8(const std::string &s);

}

bool dot_parses(const std::string &text);
