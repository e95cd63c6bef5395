// The fuzzer's reader of the DOT the map writes, and the check that a
// graph laid out on the grid is laid out as the map promises.
#pragma once

#include <set>
#include <string>

namespace dot {

// The compass a run gives with --compass.
inline constexpr char given_compass[] = "SOUT=N,NORT=S,UP=E,DOWN=NW,WEST=UP,N=DOWN,*END=SE";

bool utf8(const std::string &s);

}

bool dot_parses(const std::string &text);
