#pragma once
// The game's side of the account and payment SDKs, behind pmx.Sdk: start
// them, ask for a login, a payment or a role report. Results come back
// to the scripts only through the controller's delegate callbacks and
// __G__ON_SDK_CALLBACK__ (SdkBridge.h); payment results never do.
// Main thread only.
#include <string>

#include "aggregator/PluginAggregator.h"

namespace pmx {

// Starts the SDKs through the controller: once, and again after a start
// that ended in 'initFail' (AppControllerSdk::sdkInit).
void sdkInit();
// A user the controller remembered while switching accounts is handed to
// the scripts as a login (and forgotten); otherwise the aggregator is asked
// to log in.
void openLogin();
// The charge order: a JSON object with "productId", "productName",
// "productDesc", "price" (whole hundredths, a number or a decimal text),
// "orderId", "serverId", "serverName", "roleId", "roleName", "roleLevel";
// absent members stay absent. False, with a log line, before the SDK has
// reported its initialisation, when the text is not a JSON object, and when
// the price is missing, not a decimal number, zero, negative, not whole
// hundredths or over Money::kMaxHundredths, when the pay plug-in refuses
// it at once (no product, or the channel's pay sheet is open): no order is
// made of it.
bool openCharge(const std::string& chargeOrderJson);
// The role info: "dataType", "serverId" (integers), "serverName", "roleId",
// "roleName", "roleLevel".
bool setRoleInfor(const std::string& roleInfoJson);

// The records the requests are built from; text members may also be
// numbers. A charge order without a usable price is refused.
bool productFromChargeOrder(const std::string& json, platform::ProductInfo* product);
bool roleFromRoleInfo(const std::string& json, platform::RoleInfo* role);

// Forgets that the SDKs were started (the controller's whole state).
void resetSdkForTesting();

}  // namespace pmx
