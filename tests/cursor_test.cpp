// The cursors over each table, read straight from damaged images: what
// each next() meets, item by item, and the image offset where each item
// lost alone and each fault that ends its table stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../src/format/decode.h"
#include "../src/format/reader.h"
#include "damage.h"
#include "support.h"

namespace {

// Three of every item, each list and text its own.
Database three_game()
{
	// Texts, starts, exits and verbs differ from item to item, so a trace shows which item was
	// really read and not just how many.
	Database db;
	db.vocabulary = {{"NORT", 1}, {"SOUT", 2}, {"LAMP", 20}, {"*END", 255}};
	db.messages = {text("Hi."), text("Bye."), text("Again.")};
	db.locations = {{text("A cave."), {{1, 1}}}, {text("A hall."), {{2, 0}, {1, 2}}}, {text("A yard."), {{3, 1}}}};
	db.objects = {{text("A lamp"), 254}, {text("A key"), 1}, {text("A rope"), 2}};
	db.actions = {{1, 20, {4, 0}, {20, 0, 5}}, {2, 255, {}, {17, 1}}, {3, 255, {4, 1}, {17, 2}}};
	return db;
}

// The highest address a 16 bit pointer can hold. Less the data address it gives an offset far
// behind these small images, and that offset is what the fault reports.
constexpr std::uint16_t beyond = 0xffff;
const std::string beyond_at = std::to_string(beyond - edt80.data_address);

std::size_t slot(const Bytes &image, std::size_t header_pos, std::size_t item, std::size_t width = 2)
{
	// Pointer tables have two bytes an item, the action table four. For entries the callers add 2
	// to pass the verb and noun and reach the address of the lists.
	return table_at(image, header_pos) + width * item;
}

// A table's pointer moved to bytes appended where the image ends.
std::size_t point_at_end(Bytes &image, std::size_t pointer, const Bytes &bytes)
{
	// The appended bytes are the last of the image, so a read that runs past them fails at
	// image.size(), which the cases use as the expected offset.
	std::size_t at = append(image, bytes);
	put_word(image, pointer, address(edt80, at));
	return at;
}

std::string at(std::size_t offset)
{
	return std::to_string(offset);
}

// What one step met, after the item number the cursor stands at; a
// cursor at its end or a fault stays there.
template <class Next>
std::string trace(Next step_on, const int &n, const std::function<std::string(step)> &item)
{
	std::string out;
	// A lost item does not stop the walk, while an end or a fault does. Three whole texts give
	// "0:'Hi.' 1:'Bye.' 2:'Again.' 3:end".
	for (step s = step::item; s == step::item || s == step::lost;) {
		// The number is printed after the step, so a cursor has to stand at the item it just met
		// and move on only with the next call.
		s = step_on();
		out += (out.empty() ? "" : " ") + std::to_string(n) + ":";
		if (s == step::end)
			out += "end";
		else if (s == step::fault)
			out += "fault@" + std::to_string(fault_at);
		else
			out += (s == step::lost ? "lost@" + std::to_string(fault_at) + " " : "") + item(s);
		// Steps once more past the stop. A cursor that answers differently or changes its number
		// adds " moved on", which no expected trace contains.
		if (s == step::end || s == step::fault) {
			int stood = n;
			if (step_on() != s || n != stood)
				out += " moved on";
		}
	}
	return out;
}

// The cursor's read of an image in the first variant's layout.
std::string read_of(const Bytes &image, const std::function<std::string()> &read)
{
	// Set before every read because it outlives the call; a value left by an earlier read must not
	// reach this one.
	bit_order = 0;
	// Passes a pointer to the caller's bytes. The cursors take no image themselves, so they have
	// to be made and stepped inside the function given to read_image; only the finished string
	// leaves it.
	return read_image(image_bytes{image.data(), static_cast<offset_t>(image.size()), edt80.data_address}, read);
}

std::string messages(const Bytes &image)
{
	return read_of(image, [] {
		text_cursor c{text_table_of(table_messages)};
		// Filled by next() and decoded by the item function. For a lost text it covers what was
		// read before the image ended, possibly nothing.
		text_span span;
		return trace([&] { return next(c, span); }, c.n,
		             [&](step) {
				     text_item t{};
				     decode_text(span, false, t);
				     return "'" + t.text + "'";
			     });
	});
}

std::string exits(const Bytes &image)
{
	return read_of(image, [] {
		exit_cursor c;
		exit_span list;
		return trace([&] { return next(c, list); }, c.j,
		             [&](step) {
				     std::vector<exit_item> read;
				     // Decodes the span that next() found. Of a cut list it gives the whole exits
				     // only: the bytes 1, 1, 2 read as "(1>1)".
				     read_exits(list, read);
				     std::string out;
				     for (const exit_item &x : read)
					     out += (out.empty() ? "" : ",") + std::to_string(x.word) + ">" +
				                    std::to_string(x.to);
				     return "(" + out + ")";
			     });
	});
}

std::string starts(const Bytes &image)
{
	return read_of(image, [] {
		start_cursor c;
		// Not a value a byte can have, so a step that leaves it unset would show in the trace.
		int start = -1;
		return trace([&] { return next(c, start); }, c.j, [&](step) { return std::to_string(start); });
	});
}

std::string tokens(const std::vector<token_item> &list)
{
	std::string out;
	// Only codes are printed: the actions 20, 0, 5 become "[20,5]", as 0 is the parameter of 20.
	for (const token_item &t : list)
		out += (out.empty() ? "" : ",") + std::to_string(t.code);
	return "[" + out + "]";
}

std::string entries(const Bytes &image, bool lists)
{
	return read_of(image, [lists] {
		// With lists false, the entry's address is printed as a plain number and the bytes it
		// leads to don't matter.
		entry_cursor c{entry_tables[0], lists};
		return trace([&] { return next(c); }, c.n,
		             [&](step s) {
				     const entry_item &e = c.entry;
				     std::string head = std::to_string(e.verb) + " " + std::to_string(e.noun);
				     if (!lists)
					     return head + " at " + std::to_string(e.lists);
				     // How many lists a lost entry still has: 0 prints the verb and noun alone, 1
				     // adds the conditions. An entry that is not lost has both.
				     int read = s == step::lost ? e.lists_read : 2;
				     return head + (read > 0 ? " if" + tokens(e.conditions) : "") +
			                    (read > 1 ? " do" + tokens(e.actions) : "");
			     });
	});
}

std::string entries(const Bytes &image)
{
	// The form with one parameter fits the function pointer that expect_traces takes, so the tests
	// can pass it by name.
	return entries(image, true);
}
std::string entry_heads(const Bytes &image)
{
	return entries(image, false);
}

// The lists of the first entry, each code with as many parameters as its
// row gives, each end mark as "|".
std::string lists(const Bytes &image)
{
	return read_of(image, [&image] {
		// Starts at the lists' address in the first entry, past its verb and noun, without using
		// an entry cursor.
		list_cursor c{get_word(image, table_at(image, header::action_table) + 2)};
		std::string out;
		token_item t;
		// Ends at a fault or when c.list reaches 2, after both end marks. In the inner loop p is
		// -1 for the code itself and then counts its parameters; a code without a row prints
		// alone.
		for (step s = step::item; s != step::fault && c.list < 2;) {
			s = next(c, t);
			out += out.empty() ? "" : " ";
			if (s == step::fault)
				out += "fault@" + std::to_string(fault_at);
			else if (s == step::end)
				out += "|";
			else
				for (int p = -1; p < (t.row != nullptr ? t.row->parameters : 0); p++)
					out += (p < 0 ? "" : ",") + std::to_string(p < 0 ? t.code : t.parameters[p]);
		}
		// One more step is made before fault_at is compared. It has to return the end, or leave
		// the offset that the trace already closes with.
		return out +
		       (next(c, t) == step::end || out.ends_with("@" + std::to_string(fault_at)) ? "" : " moved on");
	});
}

struct Case {
	const char *name;
	// Changes the image in place. The expected trace is made after the change because its offsets
	// often depend on where bytes were appended.
	std::function<std::string(Bytes &)> harm; // returns the trace the harmed image gives
};

void expect_traces(const std::vector<Case> &cases, std::string (*read)(const Bytes &))
{
	const Bytes whole = lay_out(three_game(), edt80);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh copy for each case, as harm writes into it and may make it longer.
		Bytes image = whole;
		std::string want = c.harm(image);
		EXPECT_EQ(read(image), want);
	}
}

TEST(Cursor, TextsStopWhereTheirReadsLeaveTheImage)
{
	expect_traces(
		{
			{"whole", [](Bytes &) { return "0:'Hi.' 1:'Bye.' 2:'Again.' 3:end"; }},
			{"no texts",
	                 [](Bytes &i) {
				 // A count of 0 ends the table at once, at item 0.
				 i[header::messages] = 0;
				 return std::string("0:end");
			 }},
			{"count past the image's end",
	                 [](Bytes &i) {
				 // The count is the first byte missing, so the fault is at its own offset.
				 i.resize(header::messages);
				 return "0:fault@" + at(header::messages);
			 }},
			{"pointers past the image",
	                 [](Bytes &i) {
				 put_word(i, header::message_texts, beyond);
				 return "0:fault@" + beyond_at;
			 }},
			{"pointers cut by the image's end",
	                 [](Bytes &i) {
				 std::size_t t = table_at(i, header::message_texts);
				 // Three bytes hold one pointer and half of the next. The fault is given at moved
				 // + 2, where the cut pointer begins, not at the byte that is missing.
				 std::size_t moved =
					 point_at_end(i, header::message_texts, Bytes{i[t], i[t + 1], i[t + 2]});
				 return "0:'Hi.' 1:fault@" + at(moved + 2);
			 }},
			{"a text past the image",
	                 [](Bytes &i) {
				 put_word(i, slot(i, header::message_texts, 1), beyond);
				 return "0:'Hi.' 1:lost@" + beyond_at + " '' 2:'Again.' 3:end";
			 }},
			{"a text without its end",
	                 [](Bytes &i) {
				 point_at_end(i, slot(i, header::message_texts, 1), chars("no end"));
				 return "0:'Hi.' 1:lost@" + at(i.size()) + " 'no end' 2:'Again.' 3:end";
			 }},
			{"a text ended by a stored 0",
	                 [](Bytes &i) {
				 // "Bye." has four bytes, so + 4 is the end mark behind it. With 0 there the text
				 // is still whole, but the table ends while the cursor stands at 1 and "Again." is
				 // not met.
				 i[get_word(i, slot(i, header::message_texts, 1)) - edt80.data_address + 4] = 0;
				 return std::string("0:'Hi.' 1:'Bye.' 1:end");
			 }},
		},
		messages);
}

TEST(Cursor, ExitListsFollowOneAnotherUntilOneIsLost)
{
	expect_traces(
		{
			{"whole", [](Bytes &) { return "0:(1>1) 1:(2>0,1>2) 2:(3>1) 3:end"; }},
			{"pointers past the image",
	                 [](Bytes &i) {
				 put_word(i, header::movement, beyond);
				 return "0:fault@" + beyond_at;
			 }},
			// Read in step, the lists after the first need no pointer of their own.
			{"a later pointer past the image",
	                 [](Bytes &i) {
				 put_word(i, slot(i, header::movement, 1), beyond);
				 return std::string("0:(1>1) 1:(2>0,1>2) 2:(3>1) 3:end");
			 }},
			{"the first list without its end",
	                 [](Bytes &i) {
				 // Two whole exits and no 255. Both are kept, and the second list is found by its
				 // own pointer, since there is no end to go on from.
				 point_at_end(i, slot(i, header::movement, 0), Bytes{1, 1, 2, 0});
				 return "0:lost@" + at(i.size()) + " (1>1,2>0) 1:(2>0,1>2) 2:(3>1) 3:end";
			 }},
			{"a list cut between a word and its destination",
	                 [](Bytes &i) {
				 // The word 2 has no destination, so it is dropped and only 1>1 is kept.
				 point_at_end(i, slot(i, header::movement, 0), Bytes{1, 1, 2});
				 return "0:lost@" + at(i.size()) + " (1>1) 1:(2>0,1>2) 2:(3>1) 3:end";
			 }},
			{"lost, then pointers cut by the image's end",
	                 [](Bytes &i) {
				 std::size_t t = table_at(i, header::movement);
				 // Five bytes are two pointers and half of the third.
				 Bytes pointers(i.begin() + static_cast<std::ptrdiff_t>(t),
		                                i.begin() + static_cast<std::ptrdiff_t>(t) + 5);
				 std::size_t moved = point_at_end(i, header::movement, pointers);
				 // Breaking the first pointer makes the cursor use the later ones. Pointer 1 still
				 // works, and pointer 2 faults at moved + 4, although list 1 before it was read
				 // whole.
				 put_word(i, moved, beyond);
				 return "0:lost@" + beyond_at + " () 1:(2>0,1>2) 2:fault@" + at(moved + 4);
			 }},
		},
		exits);
}

TEST(Cursor, ObjectStartsStopAtTheImagesEnd)
{
	expect_traces(
		{
			{"whole", [](Bytes &) { return "0:254 1:1 2:2 3:end"; }},
			{"no objects",
	                 [](Bytes &i) {
				 // The starts have no count of their own here; the number of objects ends them.
				 i[header::objects] = 0;
				 return std::string("0:end");
			 }},
			{"starts past the image",
	                 [](Bytes &i) {
				 put_word(i, header::object_starts, beyond);
				 return "0:fault@" + beyond_at;
			 }},
			{"starts cut by the image's end",
	                 [](Bytes &i) {
				 // One start for three objects: the first is read and the second fails at the
				 // image's end.
				 point_at_end(i, header::object_starts, Bytes{254});
				 return "0:254 1:fault@" + at(i.size());
			 }},
		},
		starts);
}

// An entry whose lists leave the image is lost alone; one that shares the
// lists of the entry before it meets the same fault without reading them.
TEST(Cursor, EntriesGoOnPastListsThatLeaveTheImage)
{
	const std::string whole = "0:1 20 if[4] do[20,5] 1:2 255 if[] do[17] 2:3 255 if[4] do[17] 3:end";
	expect_traces(
		{
			{"whole", [&whole](Bytes &) { return whole; }},
			{"entries past the image",
	                 [](Bytes &i) {
				 put_word(i, header::action_table, beyond);
				 return "0:fault@" + beyond_at;
			 }},
			{"lists past the image",
	                 [](Bytes &i) {
				 // Only the lists of entry 1 are out of reach. Its verb and noun are printed,
				 // neither list is, and entry 2 follows as usual.
				 put_word(i, slot(i, header::action_table, 1, 4) + 2, beyond);
				 return "0:1 20 if[4] do[20,5] 1:lost@" + beyond_at +
		                        " 2 255 2:3 255 if[4] do[17] 3:end";
			 }},
			{"actions cut by the image's end",
	                 [](Bytes &i) {
				 // The 255 is a complete, empty condition list, so "if[]" stays in the trace while
				 // the cut actions are left out.
				 point_at_end(i, slot(i, header::action_table, 1, 4) + 2,
		                              Bytes{255, 29}); // PLUS without its two
				 return "0:1 20 if[4] do[20,5] 1:lost@" + at(i.size()) +
		                        " 2 255 if[] 2:3 255 if[4] do[17] 3:end";
			 }},
			{"shared lists without their end",
	                 [](Bytes &i) {
				 // Condition 4 lacks its parameter, so not even the conditions count as read and
				 // both entries show only their heads.
				 std::size_t lists = point_at_end(i, slot(i, header::action_table, 1, 4) + 2, Bytes{4});
				 put_word(i, slot(i, header::action_table, 2, 4) + 2, address(edt80, lists));
				 std::string lost = "lost@" + at(i.size());
				 return "0:1 20 if[4] do[20,5] 1:" + lost + " 2 255 2:" + lost + " 3 255 3:end";
			 }},
			{"entries without the verb 0",
	                 [](Bytes &i) {
				 std::size_t t = table_at(i, header::action_table);
				 // Just the first entry of four bytes. The read of the next verb fails right
				 // behind it, at moved + 4.
				 std::size_t moved =
					 point_at_end(i, header::action_table,
		                                      Bytes(i.begin() + static_cast<std::ptrdiff_t>(t),
		                                            i.begin() + static_cast<std::ptrdiff_t>(t) + 4));
				 return "0:1 20 if[4] do[20,5] 1:fault@" + at(moved + 4);
			 }},
			{"an entry cut in its lists' address",
	                 [](Bytes &i) {
				 // The address begins at moved + 2 with one of its two bytes, and the fault names
				 // that beginning.
				 std::size_t moved = point_at_end(i, header::action_table, Bytes{1, 20, 0});
				 return "0:fault@" + at(moved + 2);
			 }},
		},
		entries);
}

TEST(Cursor, EntryHeadsLeaveTheListsUnread)
{
	expect_traces(
		{
			{"lists past the image",
	                 [](Bytes &i) {
				 put_word(i, slot(i, header::action_table, 1, 4) + 2, beyond);
				 // Read from the image after the change, so the second is the address just
				 // written; it appears in the trace unchanged because nothing follows it.
				 std::string lists_of[] = {
					 std::to_string(get_word(i, slot(i, header::action_table, 0, 4) + 2)),
					 std::to_string(beyond),
					 std::to_string(get_word(i, slot(i, header::action_table, 2, 4) + 2))};
				 return "0:1 20 at " + lists_of[0] + " 1:2 255 at " + lists_of[1] + " 2:3 255 at " +
		                        lists_of[2] + " 3:end";
			 }},
			{"an entry cut in its noun",
	                 [](Bytes &i) {
				 std::size_t moved = point_at_end(i, header::action_table, Bytes{1});
				 return "0:fault@" + at(moved + 1);
			 }},
		},
		entry_heads);
}

// From the conditions through the actions' end mark, after which the
// cursor stays at the end.
TEST(Cursor, ListsStopAtTheCodeTheImageCuts)
{
	auto lists_at_end = [](Bytes &i, const Bytes &codes) {
		// Sends the first entry's lists to the given codes as the last bytes of the image, so a
		// list without its end runs into the image's end.
		point_at_end(i, table_at(i, header::action_table) + 2, codes);
	};
	expect_traces(
		{
			{"whole", [](Bytes &) { return "4,0 | 20,0 5 |"; }},
			{"lists past the image",
	                 [](Bytes &i) {
				 put_word(i, table_at(i, header::action_table) + 2, beyond);
				 return "fault@" + beyond_at;
			 }},
			{"a parameter cut",
	                 [&](Bytes &i) {
				 lists_at_end(i, Bytes{4});
				 return "fault@" + at(i.size());
			 }},
			{"the actions without their end",
	                 [&](Bytes &i) {
				 // An empty condition list gives the first "|", GET 0 is read whole, and the
				 // missing next code is the fault.
				 lists_at_end(i, Bytes{255, 20, 0});
				 return "| 20,0 fault@" + at(i.size());
			 }},
			{"a code that names no row",
	                 [&](Bytes &i) {
				 // Code 200 has no row and so takes no parameters, which leaves the 255 behind it
				 // as the end mark.
				 lists_at_end(i, Bytes{255, 200, 255});
				 return std::string("| 200 |");
			 }},
		},
		lists);
}

}
