// The language server through a client that speaks the protocol to the
// real binary: the life of a session, the answers to malformed input, the
// documents as they are edited, and what each method says of a game.
#include <gtest/gtest.h>

#include "lsp_client.h"

namespace {

std::string framed(const std::string &body)
{
	return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(LspSession, LivesFromInitializeToExit)
{
	lsp_client c;
	json early = c.request("textDocument/hover", at("file:///a.game", 0, 0));
	EXPECT_EQ(early["error"]["code"], -32002) << early;
	json init = c.initialize();
	json caps = init["result"]["capabilities"];
	EXPECT_EQ(caps["positionEncoding"], "utf-16");
	EXPECT_EQ(init["result"]["serverInfo"]["name"], "morvel");
	EXPECT_EQ(c.request("initialize", {{"capabilities", json::object()}})["error"]["code"], -32600);
	json down = c.request("shutdown", nullptr);
	EXPECT_TRUE(down.contains("result") && down["result"].is_null()) << down;
	EXPECT_EQ(c.request("textDocument/hover", at("file:///a.game", 0, 0))["error"]["code"], -32600);
	c.notify("exit", nullptr);
	EXPECT_EQ(c.finish(), 0);
}

TEST(LspSession, EndsWithOneWithoutShutdown)
{
	{
		lsp_client c;
		c.initialize();
		c.notify("exit", nullptr);
		EXPECT_EQ(c.finish(), 1);
	}
	{
		lsp_client c;
		c.initialize();
		EXPECT_EQ(c.finish(), 1);    // the client went away
	}
}

TEST(LspSession, CountsPositionsInTheEncodingTheClientOffers)
{
	const struct {
		json offered;
		const char *chosen;
	} cases[] = {
		{json::array({"utf-16", "utf-8"}), "utf-8"},
		{json::array({"utf-32", "utf-16"}), "utf-32"},
		{json::array({"latin-1"}), "utf-16"},
		{"utf-8", "utf-16"},
	};
	for (const auto &k : cases) {
		lsp_client c;
		json init = c.initialize({{"general", {{"positionEncodings", k.offered}}}});
		EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], k.chosen) << k.offered;
	}
}

// Each malformed message gets the protocol's error, and the server goes
// on to answer the request after it.
TEST(LspSession, AnswersMalformedInputAndGoesOn)
{
	const struct {
		const char *what;
		std::string bytes;
		int code;             // 0: no answer at all
	} cases[] = {
		{"not JSON", framed("{\"jsonrpc\":"), -32700},
		{"bytes outside a message", "hello\r\n", -32700},
		{"a header without Content-Length", "Content-Type: x\r\n\r\n{}", -32700},
		{"a length that is no number", "Content-Length: twelve\r\n\r\n", -32700},
		{"a header line without a colon", "Content-Length: 2\r\nnonsense\r\n\r\n{}", -32700},
		{"a JSON array", framed("[]"), -32600},
		{"no jsonrpc member", framed(R"({"id":1,"method":"shutdown"})"), -32600},
		{"an id that is an object", framed(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"), -32600},
		{"a method that is a number", framed(R"({"jsonrpc":"2.0","id":7,"method":5})"), -32600},
		{"an unknown method", framed(R"({"jsonrpc":"2.0","id":7,"method":"game/fly"})"), -32601},
		{"params of the wrong shape", framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}})"), -32602},
		{"params that are a number", framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":3})"), -32602},
		{"a document that is not open", framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover",)"
		                                       R"("params":{"textDocument":{"uri":"file:///none"},"position":{"line":0,"character":0}}})"), -32803},
		{"an unknown notification", framed(R"({"jsonrpc":"2.0","method":"$/progress","params":{}})"), 0},
		{"a faulty notification", framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}})"), 0},
		{"an answer from the client", framed(R"({"jsonrpc":"2.0","id":99,"result":null})"), 0},
		{"a body over 64 MiB, sent whole", "Content-Length: 67108865\r\n\r\n" + std::string(67108865, 'x'), -32600},
	};
	lsp_client c;
	c.initialize();
	c.notify("textDocument/didOpen", {{"textDocument", {{"uri", "file:///a.game"}, {"languageId", "game"},
	                                                    {"version", 1}, {"text", "word * 255\n"}}}});
	ASSERT_EQ(c.diagnostics("file:///a.game")["diagnostics"], json::array());
	const json probe = {{"jsonrpc", "2.0"}, {"id", "probe"}, {"method", "textDocument/documentSymbol"},
	                    {"params", text_document("file:///a.game")}};
	for (const auto &k : cases) {
		c.write_raw(k.bytes);
		c.send(probe);
		json answer = c.receive();
		if (k.code != 0) {
			ASSERT_TRUE(answer.contains("error")) << k.what << ": " << answer;
			EXPECT_EQ(answer["error"]["code"], k.code) << k.what << ": " << answer;
			EXPECT_NE(answer["id"], "probe") << k.what;
			answer = c.receive();
		}
		EXPECT_EQ(answer["id"], "probe") << k.what << ": " << answer;
		EXPECT_TRUE(answer.contains("result")) << k.what << ": " << answer;
		c.sent.clear();    // the large case is no seed
	}
	EXPECT_EQ(c.request("shutdown", nullptr)["result"], nullptr);
	c.notify("exit", nullptr);
	EXPECT_EQ(c.finish(), 0);
}

}
