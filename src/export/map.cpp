/*
 * Answers 0 for every argument, which stays unnamed and unread.
 */
#include "views.h"

int export_map(const char *)
{
	return 0;
}
