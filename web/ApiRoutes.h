#pragma once
#include "web/HttpReply.h"
#include "web/WebContext.h"

#include <QUrlQuery>
#include <cstdint>
#include <string>

// The JSON API under /api/, with the facts and names of kesto-cli's --json output
// (docs/web.md).

// /api/assets: {"assets":[{the asset as `history --json` gives it, "tests", "last_test",
// "last_test_ms"},...]}
HttpReply AssetsApi(WebContext& context);
// /api/assets/ID/tests: what `kesto-cli history ID --json` prints.
HttpReply AssetTestsApi(WebContext& context, const std::string& assetId);
// /api/tests/N: {"asset":{...},"test":{...},"readings":[...]}, the test as `history --json`
// gives it and its readings as `kesto-cli run --format jsonl` writes them.
HttpReply TestApi(WebContext& context, std::int64_t testId);
// /api/due?within=N: what `kesto-cli due --within N --json` prints.
HttpReply DueApi(WebContext& context, const QUrlQuery& query);
