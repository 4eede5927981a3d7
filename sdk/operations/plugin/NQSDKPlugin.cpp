/*
 * Starts the facade once per process and turns the aggregator's calls into facade calls.
 * initWithParams has to come first, since it registers the observers and reads the four
 * parameters; submitDeviceCompleted then sends the advert report, and its answer starts the
 * facade. Orders and roles are rebuilt as dictionaries in which a missing field is a missing key.
 * Payment results return through the notifications handled in NQSDKClass, except for refusals,
 * which pay raises itself.
 */
#include <atomic>
#include <mutex>

#include "app/RunLoop.h"
#include "foundation/SdkLog.h"
#include "app/SystemApplication.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/plugin/NQSDKClass.h"

namespace {

constexpr double kAdvertRetryDelay = 1.0;
constexpr int kAdvertRepeats = 2;

// Process-wide: the facade starts once, after at most three advert reports.
std::atomic<bool> g_deviceCompleted{false};
// Counts failures across the process, not per plug-in object. It is a plain int, so it relies on
// the report's answers arriving on one thread.
int g_advertErrors = 0;

std::string textParam(const ge::ValueMap& params, const char* key) {
    auto found = params.find(key);
    // A parameter of another type, such as a number, is treated like a missing one and gives an
    // empty string.
    if (found == params.end() || found->second.getType() != ge::Value::Type::STRING) return std::string();
    return found->second.asString();
}

void put(ge::ValueMap& dictionary, const char* key, const std::optional<std::string>& value) {
    // A missing value leaves the key out, while an empty string that is present is still written.
    if (value) dictionary[key] = ge::Value(*value);
}

}  // namespace

void NQSDKPlugin::registerWithAggregator() {
    platform::PluginAggregator::registerPluginClass(kClassName, [] { return std::make_unique<NQSDKPlugin>(); });
}

platform::AggregatorPlugin* NQSDKPlugin::initWithParams(const ge::ValueMap& params) {
    // The base goes first, so the result observers are in place before the facade can post
    // anything.
    NQSDKClass::initWithParams(params);
    sdk_log::debug("NQsdk initWithParams");
    pkey = textParam(params, "nq_product_key");
    pcode = textParam(params, "nq_product_code");
    appkey = textParam(params, "nq_app_key");
    appid = textParam(params, "nq_app_id");
    platform::PluginAggregator& aggregator = platform::PluginAggregator::shared();
    aggregator.setDefaultUserPlugin(this);
    aggregator.setDefaultPayPlugin(this);
    return this;
}

void NQSDKPlugin::submitDeviceCompleted() {
    // exchange sets the flag and reads its old value in one step, so a second call stops here even
    // when it comes from another plug-in object. The flag is set before the report is sent; after
    // a failure only the timer below repeats it.
    if (g_deviceCompleted.exchange(true)) return;
    submitWithAdvert();
}

void NQSDKPlugin::submitWithAdvert() {
    sdk_log::debug("__%s", "submitWithAdvert");
    platform::AggregatorProxy proxy;
    // The answer and the retry timer both capture a bare `this`, so the plug-in has to outlive
    // them.
    proxy.submitAdvert([this](const ge::ValueMap&, const ge::Data&, const std::string& error) {
        if (!error.empty()) {
            sdk_log::warning("---error:%s", error.c_str());
            ++g_advertErrors;
            // The first and second errors each schedule a repeat. The third raises the count to 3,
            // which is above 2, so control falls through and the facade starts anyway: a failing
            // advert report delays the start but does not prevent it.
            if (g_advertErrors <= kAdvertRepeats) {
                platform::RunLoopTimer::scheduledTimer(kAdvertRetryDelay, false,
                                                       [this](platform::RunLoopTimer*) { submitWithAdvert(); });
                return;
            }
        }
        StatisticsSDKAPI::sharedInstance()->didFinishLaunchingWithOptions(launchOptions, appid, appkey, pkey, pcode);
    });
}

void NQSDKPlugin::login() { StatisticsSDKAPI::sharedInstance()->sdkLogin(); }

void NQSDKPlugin::logout() { StatisticsSDKAPI::sharedInstance()->sdkLoginOut(); }

// Does the same as logout; no new login is started from here.
void NQSDKPlugin::switchAccount() { StatisticsSDKAPI::sharedInstance()->sdkLoginOut(); }

ge::ValueMap NQSDKPlugin::orderOf(const platform::ProductInfo& product) {
    ge::ValueMap order;
    put(order, "product_id", product.productId);
    // The quantity is fixed, so "money" is the price of one product.
    order["product_num"] = ge::Value("1");
    put(order, "product_name", product.productName);
    put(order, "product_dest", product.productDesc);
    // Units with two decimals, from the exact hundredths ("6.00" of 600).
    if (product.price) order["money"] = ge::Value(product.price->unitsText());
    put(order, "cp_order_no", product.orderId);
    // The order id is sent a second time under "ext"; if it is missing, both keys are left out.
    put(order, "ext", product.orderId);
    put(order, "server_id", product.serverId);
    put(order, "sname", product.serverName);
    put(order, "role_id", product.roleId);
    put(order, "role_name", product.roleName);
    put(order, "role_level", product.roleLevel);
    // These three are the same for every order and are not taken from `product`.
    order["vip_level"] = ge::Value("15");
    order["role_balance"] = ge::Value("0");
    order["party_name"] = ge::Value("");
    return order;
}

ge::ValueMap NQSDKPlugin::roleOf(const platform::RoleInfo& role) {
    ge::ValueMap dictionary;
    // Numbers are sent as decimal text. Only a missing value is skipped, so a type of 0 still goes
    // out as "0".
    if (role.dataType) dictionary["type"] = ge::Value(std::to_string(*role.dataType));
    if (role.serverId) dictionary["server_id"] = ge::Value(std::to_string(*role.serverId));
    put(dictionary, "sname", role.serverName);
    put(dictionary, "role_id", role.roleId);
    put(dictionary, "role_name", role.roleName);
    put(dictionary, "role_level", role.roleLevel);
    dictionary["vip_level"] = ge::Value("15");
    dictionary["party_name"] = ge::Value("帮会名");
    dictionary["power"] = ge::Value("12");
    dictionary["role_balance"] = ge::Value("0");
    return dictionary;
}

std::string NQSDKPlugin::chargeProblem(const platform::ProductInfo& product) {
    // An empty id counts as missing. This test comes first, so an order lacking both id and price
    // is refused for the product.
    if (!product.productId || product.productId->empty()) return "the order names no product";
    if (!product.price) return "the order names no price";
    return std::string();
}

bool NQSDKPlugin::pay(const platform::ProductInfo& product) {
    // A charge the server must not see is refused with the failure callback.
    auto refuse = [this, &product](const std::string& problem) {
        sdk_log::warning("a charge is refused: %s", problem.c_str());
        ge::ValueMap refusal{{"code", ge::Value(0)}, {"msg", ge::Value(problem)}};
        // Added only when the caller gave an order id, so that the failure can be matched to its
        // order.
        if (product.orderId) refusal["cpOrderID"] = ge::Value(*product.orderId);
        // Runs inside pay, so the failure event is raised before the caller sees false.
        paymentMade(refusal);
        return false;
    };
    // Checked before the order is built, because orderOf silently leaves out a missing product or
    // price.
    if (const std::string problem = chargeProblem(product); !problem.empty()) return refuse(problem);
    ge::ValueMap order = orderOf(product);
    // True means only that the order was sent. Whether it was paid is reported later through
    // creatOrderCallBack.
    if (!StatisticsSDKAPI::sharedInstance()->doCreateOrderNo(order)) return refuse("the order was not sent");
    return true;
}

void NQSDKPlugin::submitExtraData(const platform::RoleInfo& role) {
    ge::ValueMap dictionary = roleOf(role);
    StatisticsSDKAPI::sharedInstance()->doRoleReport(dictionary);
}

void NQSDKPlugin::resetForTesting() {
    // Clears only the process-wide values; a retry timer already scheduled still fires.
    g_deviceCompleted = false;
    g_advertErrors = 0;
}
