/*
 * Checks batching as plain text work, with no server and no JSON decoder: first the body written
 * for a list of calls, then the splitting of an answer into its replies. The split cases form one
 * table run with a count of two, where an entry gives either the two pieces expected in id order
 * or an empty list for an answer that must be refused.
 */
#include "komari/batch_reply.hpp"

#include <gtest/gtest.h>

namespace tarn::komari {
namespace {

// The comparison is on exact text, so the order of the keys and the absence of blanks count as
// well as the ids, which start at 1.
TEST(BatchRequestBody, NumbersTheCallsInOrder) {
  EXPECT_EQ(batchRequestBody({{"rpc.version", "null"}, {"common:getMe", "{}"}}),
            R"([{"jsonrpc":"2.0","method":"rpc.version","params":null,"id":1},)"
            R"({"jsonrpc":"2.0","method":"common:getMe","params":{},"id":2}])");
}

TEST(SplitBatchReply, FindsEachReplyByItsID) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> want;  // empty: not the answer to a batch of two
  };
  // An expected piece is the object's own text, blanks inside it kept and blanks around it
  // dropped. In the second case id 2 stands first in the body but second in the wanted list.
  const Case cases[] = {
      {"in order", R"([{"jsonrpc":"2.0","id":1,"result":"a"},{"jsonrpc":"2.0","id":2,"result":{}}])",
       {R"({"jsonrpc":"2.0","id":1,"result":"a"})", R"({"jsonrpc":"2.0","id":2,"result":{}})"}},
      {"out of order, blanks around",
       " [ {\"id\" : 2 , \"result\":[1,{\"a\":[]}]} ,\n\t{\"result\":null,\"id\":1} ] \n",
       {R"({"result":null,"id":1})", R"({"id" : 2 , "result":[1,{"a":[]}]})"}},
      {"an error reply is a reply", R"([{"id":1,"error":{"code":-32601,"message":"x"}},{"id":2,"result":1}])",
       {R"({"id":1,"error":{"code":-32601,"message":"x"}})", R"({"id":2,"result":1})"}},
      {"brackets, quotes and escapes inside texts",
       R"([{"id":1,"result":"}]\"{[\\"},{"result":{"k\"}":"\\\\"},"id":2}])",
       {R"({"id":1,"result":"}]\"{[\\"})", R"({"result":{"k\"}":"\\\\"},"id":2})"}},
      {"an id inside the result is not the reply's",
       R"([{"result":{"id":2},"id":1},{"id":2,"result":[{"id":1}]}])",
       {R"({"result":{"id":2},"id":1})", R"({"id":2,"result":[{"id":1}]})"}},
      {"text after the array is ignored", R"([{"id":1},{"id":2}] <!-- cached -->)",
       {R"({"id":1})", R"({"id":2})"}},
      {"a single object", R"({"jsonrpc":"2.0","id":1,"result":"2.0"})", {}},
      {"an error object", R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"no batches"}})", {}},
      {"a page of HTML", "<html><body>403 Forbidden</body></html>", {}},
      {"empty", "", {}},
      {"an empty array", "[]", {}},
      {"one reply missing", R"([{"id":1,"result":1}])", {}},
      {"one reply too many", R"([{"id":1},{"id":2},{"id":3}])", {}},
      {"an id repeated", R"([{"id":1},{"id":1}])", {}},
      {"an id out of range", R"([{"id":1},{"id":3}])", {}},
      {"an id of zero", R"([{"id":0},{"id":1}])", {}},
      {"no id", R"([{"id":1},{"result":2}])", {}},
      {"a null id", R"([{"id":1},{"id":null,"error":{"code":-32600}}])", {}},
      {"a text id", R"([{"id":"1"},{"id":2}])", {}},
      {"a fractional id", R"([{"id":1.0},{"id":2}])", {}},
      {"two ids in one reply", R"([{"id":1,"id":2},{"id":2}])", {}},
      {"an element that is no object", R"([{"id":1},2])", {}},
      {"cut short", R"([{"id":1,"result":1},{"id":2,"result":"abc)", {}},
      {"no comma", R"([{"id":1}{"id":2}])", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = splitBatchReply(c.body, 2);
    if (c.want.empty()) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    // The result is dereferenced next, so a refusal here has to end the test rather than just be
    // noted.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::vector<std::string>(got->begin(), got->end()), c.want);
  }
}

}  // namespace
}  // namespace tarn::komari
