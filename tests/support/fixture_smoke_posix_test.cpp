#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace orvane::test {
namespace {

// The fixtures themselves: the server answers a routed target and records the request.
TEST(Fixtures, ReleaseServerAnswersAndRecords) {
  ReleaseServer server;
  server.SetRoutes(R"({"/x": {"body": "hello {port}"}})");
  const CommandResult result =
      RunCommand({"curl", "-s", "--cacert", TestCerts::Get().ca, server.base() + "/x"});
  EXPECT_EQ(result.out, "hello " + std::to_string(server.port()));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].conn, 1);
  EXPECT_EQ(server.Requests()[0].raw.rfind("GET /x HTTP/1.1\r\n", 0), 0u);
}

}  // namespace
}  // namespace orvane::test
