// mkgame SOURCE DIR: lays a game written as text out as DIR/EDT80.EXE and
// DIR/EDT40.EXE, the two variants of one database, making DIR if need be.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "../src/game/builder.h"
#include "../src/game/game_source.h"

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: mkgame SOURCE DIR\n");
		return 1;
	}
	try {
		builder::Database db = builder::read_game(argv[1]);
		std::filesystem::create_directories(argv[2]);
		for (const builder::Variant *v : {&builder::edt80, &builder::edt40}) {
			std::string path = std::string(argv[2]) + "/" + v->file_name;
			builder::write_file(path, builder::edt_file(builder::lay_out(db, *v), *v));
		}
	} catch (const std::exception &e) {
		std::fprintf(stderr, "%s\n", e.what());
		return 1;
	}
	return 0;
}
