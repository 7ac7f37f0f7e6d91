/*
 * Checks the text lines that metaSections builds from a Subject, the shared sample input. Each
 * test changes some fields of the subject, calls input() to get a DetailInput, and looks sections
 * up by title. The lines are compared whole, so the padding after each label is part of what is
 * tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/meta.hpp"
#include "tui/detail/detail_testing.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::find;
using testing::Subject;
using testing::titles;
using Lines = std::vector<std::string>;

// Adds the server facts that the Meta tab shows to the sample subject. OAuth and record keeping
// are on while the other switches keep their defaults, so both true and false appear in the Site
// card.
class MetaTab : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::useUTC();
    subject.snapshot.Version = {"1.4.3", "0123abcd"};
    subject.snapshot.RPCVersion = "2.0";
    subject.snapshot.Public.RecordEnabled = true;
    subject.snapshot.Public.OAuthEnable = true;
    subject.snapshot.Public.OAuthProvider = "github";
  }
  Subject subject;
};

// The section is absent for an empty list and comes last otherwise. Six methods are supplied to
// show that the sixth is dropped and the server's order is kept.
TEST_F(MetaTab, RpcMethodsSectionOnlyWhenTheServerListedAny) {
  EXPECT_EQ(titles(metaSections(subject.input())),
            (Lines{"Identity", "Komari", "Site", "Detail Cache"}));
  subject.snapshot.Methods = {"common:getNodes", "common:getRecords", "common:getVersion",
                              "rpc.methods", "rpc.version", "admin:listClients"};
  const auto sections = metaSections(subject.input());
  EXPECT_EQ(titles(sections), (Lines{"Identity", "Komari", "Site", "Detail Cache", "RPC Methods"}));
  // Five lines are built; the card shows four of them.
  EXPECT_EQ(find(sections, "RPC Methods").Lines,
            (Lines{" common:getNodes", " common:getRecords", " common:getVersion", " rpc.methods",
                   " rpc.version"}));
}

TEST_F(MetaTab, AddressesExplainWhyTheyAreMissing) {
  struct Row {
    const char* name;
    const char* ipv4;
    bool key;
    bool detailErr;
    const char* want;
  };
  // The second row has both reasons at once, and the missing key must win over the failed request.
  // The last row has both as well, but an address that is present is shown regardless.
  const Row rows[] = {
      {"no key", "", false, false, " IPv4    api-key required"},
      {"no key, failed details", "", false, true, " IPv4    api-key required"},
      {"key, failed details", "", true, true, " IPv4    detail unavailable"},
      {"key, details fine", "", true, false, " IPv4    -"},
      {"blanks count as missing", "  ", true, false, " IPv4    -"},
      {"address present", "192.0.2.7", false, true, " IPv4    192.0.2.7"},
  };
  for (const Row& r : rows) {
    subject.node.IPv4 = r.ipv4;
    subject.hasAPIKey = r.key;
    // Assigned on every pass, so an error from one row does not carry over into the next.
    subject.snapshot.NodeDetailErr =
        r.detailErr ? std::optional<base::Error>(base::Error("admin:listClients: denied"))
                    : std::nullopt;
    // Index 2 is the IPv4 line, after UUID and Name.
    EXPECT_EQ(find(metaSections(subject.input()), "Identity").Lines.at(2), r.want) << r.name;
  }
}

// The sample subject has no API key, so the empty IPv4 address names the key as the reason while
// the IPv6 address that is set appears as it is.
TEST_F(MetaTab, LinesOfAGuestView) {
  subject.node.IPv6 = "2001:db8::1";
  subject.window = 3;
  // Different sizes for load and ping, so a mix-up of the two counts would show.
  subject.entry.Load.Records.resize(12);
  subject.entry.Ping.Records.resize(30);
  const auto sections = metaSections(subject.input());
  EXPECT_EQ(find(sections, "Identity").Lines,
            (Lines{" UUID    5f2c-node-a", " Name    alpha", " IPv4    api-key required",
                   " IPv6    2001:db8::1"}));
  EXPECT_EQ(find(sections, "Komari").Lines,
            (Lines{" Version 1.4.3", " Hash    0123abcd", " RPC     2.0", " Auth    guest"}));
  EXPECT_EQ(find(sections, "Site").Lines,
            (Lines{" Private false", " Records true", " CORS    false", " OAuth   true github"}));
  EXPECT_EQ(find(sections, "Detail Cache").Lines,
            (Lines{" Window  7d", " Load    12", " Ping    30", " Online  true"}));
}

TEST_F(MetaTab, BlankTextsShowADashExceptTheName) {
  subject.node.UUID = "";
  subject.node.Name = "   ";
  subject.snapshot.Version = {};
  subject.snapshot.RPCVersion = " ";
  subject.snapshot.Public.OAuthProvider = "";
  const auto sections = metaSections(subject.input());
  EXPECT_EQ(find(sections, "Identity").Lines[0], " UUID    -");
  // The label with its padding is followed by the three blanks of the name itself, not by a dash.
  EXPECT_EQ(find(sections, "Identity").Lines[1], " Name       ");
  EXPECT_EQ(find(sections, "Komari").Lines,
            (Lines{" Version -", " Hash    -", " RPC     -", " Auth    guest"}));
  EXPECT_EQ(find(sections, "Site").Lines[3], " OAuth   true -");
}

// Puts an escape, a bell or a carriage return into four texts that reach the cards by different
// fields. Every line of every section is searched, because one raw control character would be
// enough to upset the terminal.
TEST_F(MetaTab, TextsTheServerChoseCarryNoControlCharacters) {
  subject.node.UUID = "id\x1b[2J";
  subject.snapshot.Version.Hash = "h\rx";
  subject.snapshot.Methods = {"evil\x1b]52;c;AAAA\x07"};
  subject.auth = "auth:\x1b[5mroot";
  for (const DetailSection& s : metaSections(subject.input())) {
    for (const std::string& line : s.Lines) {
      EXPECT_EQ(line.find_first_of("\x1b\x07\r"), std::string::npos) << s.Title << ": " << line;
    }
  }
}

}  // namespace
}  // namespace tarn::tui::detail
