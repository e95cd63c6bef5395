#include "views.h"

int export_json(const char *)
{
	return 0;
}
