/*
 * Writes a section heading: the title between "==" marks, then a blank line.
 */
#include "../writer/output.h"
#include "listing.h"

void print_title(const char *title)
{
	out_str("== ");
	out_str(title);
	out_str(" ==\n\n");
}
