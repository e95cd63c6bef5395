#include "listing.h"
#include "../writer/output.h"

void print_title(const char *title)
{
	out_str("== ");
	out_str(title);
	out_str(" ==\n\n");
}
