// Graphviz's dot, run as a child process, draws a graph for a page.
#pragma once

#include <string>

// What became of a drawing.
enum class drawing { drawn, no_dot, failed, too_slow };

// Gives graph to "dot -Tsvg" on its standard input and sets svg to the
// <svg> element it writes, without the XML prolog and the doctype. dot's
// own messages are discarded; a dot that runs longer than a minute is
// stopped.
drawing draw_svg(const std::string &graph, std::string &svg);
