#include "json_reader.h"

#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

// Read from a range of characters, not from a std::string as the language
// server reads a message: the linker keeps the program's copy of the
// library's code for a std::string, with coverage, which would give the
// fuzzer this reader's features again.
namespace {

// Whether a message is a JSON object whose own "jsonrpc" is "2.0", read
// without building it: answers of thousands of ranges are most of a
// session's output.
struct rpc_check {
	int depth = 0;
	bool top_is_object = false, at_version = false, version = false;
	using json = nlohmann::json;
	bool value(bool is_version)
	{
		version = version || (at_version && is_version);
		at_version = false;
		return true;
	}
	bool null() { return value(false); }
	bool boolean(bool) { return value(false); }
	bool number_integer(json::number_integer_t) { return value(false); }
	bool number_unsigned(json::number_unsigned_t) { return value(false); }
	bool number_float(json::number_float_t, const json::string_t &) { return value(false); }
	bool string(json::string_t &s) { return value(s == "2.0"); }
	bool binary(json::binary_t &) { return value(false); }
	bool start_object(std::size_t)
	{
		top_is_object = top_is_object || depth == 0;
		at_version = false;
		depth++;
		return true;
	}
	bool end_object()
	{
		depth--;
		return true;
	}
	bool start_array(std::size_t)
	{
		at_version = false;
		depth++;
		return true;
	}
	bool end_array()
	{
		depth--;
		return true;
	}
	bool key(json::string_t &k)
	{
		at_version = depth == 1 && k == "jsonrpc";
		return true;
	}
	bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }
};

}

bool json_parses(const std::string &text)
{
	return nlohmann::json::accept(text.data(), text.data() + text.size());
}

bool frames_parse(const std::string &out)
{
	std::string_view rest = out;
	while (!rest.empty()) {
		const std::string_view prefix = "Content-Length: ";
		std::size_t end = rest.find("\r\n\r\n");
		if (!rest.starts_with(prefix) || end == std::string_view::npos)
			return false;
		std::size_t length = 0;
		auto [at, error] = std::from_chars(rest.data() + prefix.size(), rest.data() + end, length);
		if (error != std::errc() || at != rest.data() + end || rest.size() - end - 4 < length)
			return false;
		rpc_check m;
		std::string_view body = rest.substr(end + 4, length);
		if (!nlohmann::json::sax_parse(body.data(), body.data() + body.size(), &m) || !m.top_is_object ||
		    !m.version)
			return false;
		rest.remove_prefix(end + 4 + length);
	}
	return true;
}
