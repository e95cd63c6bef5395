// Opening the input: the file as given, recognised and loaded.
#include <cstring>

#include "image.h"

void open_database(const char *path)
{
	fp = std::fopen(path, "rb");
	if (fp == nullptr)
		fatal("Unable to load file");
	identify_variant();
	load_image();
}

// The text after the last slash, or failing any slash, after the last
// backslash, so that DOS paths show their file name too.
const char *last_component(const char *path)
{
	const char *cut = std::strrchr(path, '/');
	if (cut == nullptr)
		cut = std::strrchr(path, '\\');
	return cut == nullptr ? path : cut + 1;
}
