// morvel [-i] FILE: lists the game database inside an EDT executable;
// the options choose another kind of run.
#include <cstdio>

#include "../format/header.h"
#include "../format/titles.h"
#include "../image/image.h"
#include "../listing/listing.h"
#include "../writer/output.h"
#include "driver.h"

namespace {

// Writes the whole listing: open_database runs first, as the banner shows input_name and
// screen_width, and get_vocabulary comes before the first table. Each section is then a title
// followed by its printer, in a fixed order. Progress goes to standard error, apart from the
// listing itself.
void list_database(const char *path)
{
	open_database(path);
	std::fprintf(stderr, banner_format, input_name, screen_width);
	out_format(banner_format, last_component(input_name), screen_width);
	get_vocabulary();
	out_char('\n');

	print_title(section_titles[section_vocabulary]);
	print_vocabulary();
	print_title(section_titles[section_messages]);
	print_text(hdr_message_texts, hdr_messages, message_label);
	print_title(section_titles[section_locations]);
	print_text(hdr_location_texts, hdr_locations, location_label);
	print_title(section_titles[section_movement]);
	print_movement();
	print_title(section_titles[section_objects]);
	print_text(hdr_object_texts, hdr_objects, object_label);
	print_title(section_titles[section_object_starts]);
	print_initial();
	print_title(section_titles[section_actions]);
	print_reponse(hdr_action_table);
	print_title(section_titles[section_statuses]);
	print_reponse(hdr_status_table);
	print_title(section_titles[section_portable]);
	print_portable();
	print_title(section_titles[section_colors]);
	print_colors();
	print_title(section_titles[section_system_messages]);
	print_text(hdr_system_texts, hdr_system_messages, message_label);

	out_finish();
	std::fprintf(stderr, "Done.\n");
}

}

int run_list(const command &c)
{
	list_database(c.path);
	return 0;
}

// parse_command either returns a command that is complete for its mode or ends the process itself,
// so no error is handled here; the status of the chosen run becomes the exit status.
int main(int argc, char **argv)
{
	command c = parse_command(argc, argv);
	return run_of(c.mode)(c);
}
