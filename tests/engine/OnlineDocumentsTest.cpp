// The online account and the outbox as stored: what was written reads back the same, and a
// damaged document gives its problem (the game then starts without it), never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/OnlineAccount.h"
#include "engine/services/RunOutbox.h"

using namespace engine;

TEST(OnlineDocumentsTest, WhatIsWrittenReadsBackTheSame) {
    OnlineAccount a;
    a.playerId = 42;
    // Holds a two-byte UTF-8 letter and quotes that JSON must escape. The p ends the \xB6 escape
    // because it is not a hex digit.
    a.name = "H\xC3\xB6pper \"7\"";
    a.token = "t0k";
    RunTicket t;
    t.runId = "ab12";
    t.board = "best";
    t.ticket = "sig";
    // The largest 64-bit value: a double's 53 bits of precision could not carry it.
    t.seed = 18446744073709551615ULL;
    t.issuedAtMs = 1767268800000;
    t.expiresAtMs = 1767270600000;
    t.clock = "2026-01-01T12:00:00";
    t.ads = "init=ok";
    t.store = R"({"BEST":12,"NAME":"x"})";
    a.tickets.push_back(t);
    OnlineAccount back;
    // Decode returns the problem as text, so an empty string means success.
    ASSERT_EQ(OnlineAccount::Decode(a.Encode(), back), "");
    // Comparing the encoded texts covers the written fields at once. A field absent from both
    // would go unnoticed, so the seed and the name are also compared directly.
    EXPECT_EQ(back.Encode(), a.Encode());
    EXPECT_EQ(back.tickets.at(0).seed, t.seed);
    EXPECT_EQ(back.name, a.name);

    // The replay has quotes and a final newline, and both must survive.
    const std::vector<OutboxRun> runs = {{"ab12", "best", "sig", 31, "{\"format\":\"hopscale-replay\"}\n"}};
    std::vector<OutboxRun> read;
    ASSERT_EQ(RunOutbox::Decode(RunOutbox::Encode(runs), read), "");
    // Stops here on a wrong count, as read[0] is used next.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].score, 31);
    EXPECT_EQ(read[0].replay, runs[0].replay);
}

TEST(OnlineDocumentsTest, DamagedDocumentsGiveTheirProblem) {
    for (const char* bytes : {"", "{", "[]", R"({"version":"1","player_id":1,"name":"a","token":"b"})",
                              R"({"version":2,"player_id":1,"name":"a","token":"b"})",
                              R"({"version":1,"player_id":-1,"name":"a","token":"b"})",
                              R"({"version":1,"player_id":1,"name":7,"token":"b"})",
                              R"({"version":1,"player_id":1,"name":"a","token":"b","tickets":{}})",
                              R"({"version":1,"player_id":1,"name":"a","token":"b","tickets":[{"run_id":"x"}]})"}) {
        OnlineAccount out;
        // Differs from the player_id 1 in the documents. The last one is wrong only inside its
        // ticket, so an account filled field by field would already have lost the 9.
        out.playerId = 9;
        EXPECT_NE(OnlineAccount::Decode(bytes, out), "") << bytes;
        EXPECT_EQ(out.playerId, 9) << bytes << ": a refused document leaves the account as it was";
    }
    // Covers a version of the wrong type, missing runs, runs that are not an array, and a
    // fractional score.
    for (const char* bytes : {"", "null", R"({"version":"1","runs":[]})", R"({"version":1})", R"({"version":1,"runs":{}})",
                              R"({"version":1,"runs":[{"run_id":"a","board":"b","ticket":"c","score":1.5,"replay":"r"}]})"}) {
        std::vector<OutboxRun> out;
        EXPECT_NE(RunOutbox::Decode(bytes, out), "") << bytes;
        EXPECT_TRUE(out.empty()) << bytes;
    }
}
