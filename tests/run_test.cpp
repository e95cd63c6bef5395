// The run as a whole: command line, identification, loading, the banner,
// the order of sections, and every way a run can fail before listing.
#include <gtest/gtest.h>

#include "support.h"

namespace {

const std::string empty_listing_body =
	"\n"
	"== Vocabulary text ==\n\n"
	"*END  255\n\n"
	"== Message text ==\n\n"
	"== Location descriptions ==\n\n"
	"== Movement table ==\n\n"
	"== Object descriptions ==\n\n"
	"== Object starting locations ==\n\n"
	"== Vocabulary action table ==\n\n"
	"== Status table ==\n\n"
	"== # of portable objects ==\n\n"
	"  0\n\n"
	"== Display colors ==\n\n"
	"Border         0 (black)\n"
	"Screen color   0 (black)\n"
	"Text color     7 (light gray)\n\n"
	"== AdventureWriter messages ==\n\n";

TEST(Run, EmptyDatabaseListsEveryTitleInOrder)
{
	for (const Variant *v : {&edt80, &edt40}) {
		Result r = list(Database{}, *v);
		EXPECT_EQ(r, (Result{banner(v->file_name, *v) + empty_listing_body,
		                     banner(v->file_name, *v) + "Done.\n", 0}));
	}
}

}
