// The Ethernet link from a shell: search, download, upload and the I/O monitor, running the same
// sessions as the dialogs on real sockets.

#include "Cli.h"
#include "CliCommands.h"
#include "LinkDiagnostics.h"

#include "ethernet/EthernetTarget.h"
#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"
#include "ethernet/LinkRoute.h"
#include "ethernet/MonitorSession.h"
#include "ethernet/PosixNetwork.h"
#include "ethernet/RecordingNetwork.h"
#include "ethernet/SearchSession.h"
#include "ethernet/TransferSessions.h"
#include "protocol/LayoutChoice.h"
#include "rules/DownloadChecks.h"

#include "editor/TagCsv.h"
#include "editor/TagMap.h"

#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <thread>

namespace tk880::cli {

namespace {

// The frame log's options, which the link commands take.
const std::string kDiagnosticUsage = " [--trace] [--capture FILE.pcapng]";

// Names the four options shown in the usage of each command here. --broadcast and --monitor-port
// are accepted too, but they are spelled out only by the search and monitor usages.
constexpr const char* kSettingOptions =
    "[--gateway-port P] [--local-port L] [--connect-wait-ms MS] [--restart-signature XXXXXXXX]";
// Set when the read-back is given up.
constexpr const char* kNoVerifyFlag = "--no-verify";
// Strings in one source file are initialized in the order they are defined, so kDiagnosticUsage
// has to stay above this and the other usage strings that append it.
const std::string kSearchUsage =
    std::string("search [--broadcast ADDR | --direct IP] ") + kSettingOptions + kDiagnosticUsage;
const std::string kDownloadUsage =
    std::string("download FILE.chg --ip IP [--yes] [--restart] [--no-verify] ") + kSettingOptions +
    kDiagnosticUsage;
const std::string kUploadUsage =
    std::string("upload --ip IP -o OUT.chg [--run-model M] [--yes] ") + kSettingOptions + kDiagnosticUsage;
const std::string kMonitorUsage = std::string("monitor [FILE.chg --by-command [--csv OUT.csv]] --ip IP "
                                              "[--seconds N] [--save FILE.txt] [--run-model M] "
                                              "[--monitor-port M] ") +
                                  kSettingOptions + kDiagnosticUsage;

// The options that settingsFrom reads. A setting added there belongs in this set too, since
// withSettings builds each command's option list from it.
const std::set<std::string> kSettingValueOptions = {"--gateway-port",    "--local-port",
                                                    "--monitor-port",    "--broadcast",
                                                    "--connect-wait-ms", "--restart-signature"};

// Takes the command's own options by value and adds the shared ones to that copy. An option
// present in both sets is kept once.
std::set<std::string> withSettings(std::set<std::string> own)
{
    own.insert(kSettingValueOptions.begin(), kSettingValueOptions.end());
    return own;
}

bool parseNumber(const std::string& text, long min, long max, long& out)
{
    // stol throws on text without digits and on a value beyond long, and both end as false. It
    // also stops quietly at the first other character, so the used count is compared: "80x" uses 2
    // of 3 characters and is refused. `out` may already be overwritten when the result is false.
    try {
        size_t used = 0;
        out = std::stol(text, &used, 10);
        return used == text.size() && out >= min && out <= max;
    } catch (...) {
        return false;
    }
}

// The settings from their options; false (message printed) for a value they cannot take.
bool settingsFrom(const Args& args, EthernetSettings& s)
{
    struct PortOption {
        const char* name;
        uint16_t* port;
        long min;
    };
    // The ports differ only in their lower bound: 0 is accepted for the local port, while the
    // gateway and monitor ports start at 1. The upper bound of 65535 makes the narrowing to
    // uint16_t lossless.
    for (const PortOption& p :
         {PortOption{"--gateway-port", &s.gatewayPort, 1}, PortOption{"--local-port", &s.localPort, 0},
          PortOption{"--monitor-port", &s.monitorPort, 1}}) {
        if (auto v = args.option(p.name)) {
            long n = 0;
            if (!parseNumber(*v, p.min, 65535, n)) {
                fail(std::string(p.name) + " “" + *v + "”不是端口号");
                return false;
            }
            *p.port = static_cast<uint16_t>(n);
        }
    }
    if (auto v = args.option("--connect-wait-ms")) {
        long n = 0;
        if (!parseNumber(*v, 1, 600000, n)) {
            fail("--connect-wait-ms “" + *v + "”不是以毫秒计的时间（1..600000）");
            return false;
        }
        s.connectWait = Clock::Ms{n};
    }
    // The address and the signature are copied as typed; checkEthernetSettings below judges them.
    if (auto v = args.option("--broadcast"))
        s.broadcastAddress = *v;
    if (auto v = args.option("--restart-signature"))
        s.restartSignature = *v;
    // Runs last so that it sees the defaults and the options together. Callers turn a false result
    // into exit code 2, with the message already printed.
    if (auto message = checkEthernetSettings(s)) {
        fail(*message);
        return false;
    }
    return true;
}

// The real network, recorded into the command's frame log when it has one.
class CommandNetwork {
public:
    CommandNetwork(CommandLog* log, const EthernetSettings& settings)
    {
        // start() opens the log's session on the first call and returns the same one afterwards,
        // so the search, the transfer and the read-back of one command end up in one recording.
        if (log)
            recorded_.emplace(posix_, log->log(), log->start(), settings.monitorPort);
    }
    // The cast gives both branches the common type Network; the caller need not know whether the
    // frames are being recorded.
    Network& net() { return recorded_ ? static_cast<Network&>(*recorded_) : posix_; }
    PosixNetwork& posix() { return posix_; }

private:
    // Must be declared before recorded_, which is built on it. Members are destroyed in reverse
    // order, so the recorder goes first.
    PosixNetwork posix_;
    std::optional<RecordingNetwork> recorded_;
};

// What a hint about an empty search names: the firewall, and the subnets a broadcast reached.
void noteSearch(CommandLog* log, Network& net, const EthernetSettings& settings, bool broadcast = false)
{
    // Without a log there is nobody to give a hint, as in readBackEthernet, and the context stays
    // unset.
    if (!log)
        return;
    log->setLocalAddresses(net.interfaces());
    link::HintContext& c = log->context();
    c.firewallActive = hostFirewallActive();
    c.localPort = settings.localPort;
    // The context belongs to the log and outlives this search, so the subnets of an earlier one
    // are dropped. A direct search leaves the list empty.
    c.subnets.clear();
    if (!broadcast)
        return;
    const auto address = parseIpv4(settings.broadcastAddress);
    if (address && *address != kLimitedBroadcast) {
        c.subnets.push_back({"", 0, *address});
        return;
    }
    for (const NetworkInterface& i : net.interfaces())
        if (i.broadcast && !i.loopback)
            c.subnets.push_back({i.name, i.address, *i.broadcast});
}

// Asks one gateway directly, as the search dialog does in direct mode.
std::optional<CEquipment> directSearch(const EthernetSettings& settings, const std::string& ip,
                                       CommandLog* log = nullptr)
{
    // The network and session are local, so this search's sockets are gone before the caller
    // builds a CommandNetwork for its own transfer.
    SteadyClock clock;
    CommandNetwork network(log, settings);
    Network& net = network.net();
    noteSearch(log, network.posix(), settings);
    SearchSession search(net, clock, settings, hostFirewallActive);
    const SearchOutcome out = search.run(true, ip);
    // The status text is the only explanation the user gets; the callers just return 1 on an empty
    // result.
    if (out.found.empty()) {
        tell(out.status);
        return std::nullopt;
    }
    // The first answer is taken and returned as a copy, which stays valid after the session ends.
    return out.found.front();
}

// The found gateway, after the notice when it lies outside this machine's subnets.
void warnOutsideSubnets(const EthernetTarget& target, Prompter& prompter)
{
    // This only informs. The callers go on to connect whatever the notice says.
    if (auto notice = outsideSubnetsNotice(target))
        prompter.inform(*notice, kRouteCaption, PromptIcon::Warning);
}

// Writes one line per gateway to stdout, either a JSON object or tab-separated columns. The JSON
// form has the same keys for every gateway, while the text form appends its last columns only when
// they apply.
void printRow(const CEquipment& e)
{
    if (transcript().json) {
        nlohmann::ordered_json j;
        // stoi skips leading blanks, so "  12" gives 12, but it throws on a blank or empty text,
        // which is therefore turned into 0 beforehand.
        j["number"] = e.number.find_first_not_of(" ") == std::string::npos ? 0 : std::stoi(e.number);
        j["model"] = e.model;
        j["ip"] = e.ip;
        j["mac"] = e.mac;
        j["firmware"] = e.firmware;
        j["state"] = e.state;
        j["remoteConfigAllowed"] = e.remoteAllowed;
        // An answer that names no address of its own is shown with the address it came from, so
        // this key is not left empty.
        j["reportedIp"] = e.reportedIp.empty() ? e.ip : e.reportedIp;
        j["outsideSubnets"] = e.outsideSubnets;
        j["answeredOn"] = e.answeredOn;
        // The texts come from the gateway and may not be valid UTF-8. The replace handler
        // substitutes such bytes, where the default one would throw. An indent of -1 keeps the
        // object on one line.
        std::cout << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    std::cout << e.number << '\t' << e.model << '\t' << e.ip << '\t' << e.mac << '\t' << e.firmware << '\t'
              << e.state;
    // A further column only where the answer names another address than it came from, and one
    // for a gateway no connection can reach, naming where it answered.
    if (e.reportsOtherAddress())
        std::cout << '\t' << "（应答地址" << e.reportedIp << "）";
    // The answering interface or address is added in parentheses only when it is known.
    if (e.outsideSubnets)
        std::cout << '\t' << kOutsideSubnetsMark << (e.answeredOn.empty() ? "" : "(" + e.answeredOn + ")");
    std::cout << '\n';
}

// Returns 2 for a bad option value, 1 when no gateway answered and 0 when at least one did. Rows
// go to stdout, while notices and the final status go to stderr, so the output can be piped.
int runSearch(const Args& args, CommandLog& log)
{
    EthernetSettings settings;
    // The two search modes exclude each other, so giving both options is a usage error and neither
    // one wins.
    if (!args.positional.empty() || (args.option("--broadcast") && args.option("--direct")))
        return usageError(kSearchUsage.c_str());
    if (!settingsFrom(args, settings))
        return 2;
    const auto direct = args.option("--direct");
    if (direct && !parseIpv4(*direct)) {
        fail("--direct “" + *direct + "”不是点分十进制的 IPv4 地址");
        return 2;
    }
    SteadyClock clock;
    CommandNetwork network(&log, settings);
    Network& net = network.net();
    // The last argument is true for a broadcast search, so that the hint can name the subnets it
    // went out to.
    noteSearch(&log, network.posix(), settings, !direct);
    SearchSession search(net, clock, settings, hostFirewallActive);
    const SearchOutcome out = search.run(direct.has_value(), direct.value_or(""));
    for (const CEquipment& e : out.found)
        printRow(e);
    // A second pass, so the notices follow the complete list and do not break it up on a terminal.
    for (const CEquipment& e : out.found)
        if (e.outsideSubnets)
            std::cerr << outsideSubnetsNotice(e.ip, e.answeredOn) << '\n';
    std::cerr << out.status << '\n';
    return out.found.empty() ? 1 : 0;
}

// There are three outcomes: no value when --ip is missing, an empty string when it was given but
// is no IPv4 address, and otherwise the address. Callers have to test both failures, since the
// empty string still counts as a present optional.
std::optional<std::string> ipOption(const Args& args)
{
    auto ip = args.option("--ip");
    if (ip && !parseIpv4(*ip)) {
        fail("--ip “" + *ip + "”不是点分十进制的 IPv4 地址");
        // The empty string tells the caller that the message was already printed, so it returns 2
        // without the usage text.
        return std::string();
    }
    return ip;
}

// Declared ahead because runDownload calls it before its definition. The default for `log` is
// given here and may not be repeated there.
int compareGateway(const State& project, const EthernetSettings& settings, const CEquipment& found,
                   Prompter& prompter, std::vector<Difference>& diffs, CommandLog* log = nullptr);

// Local checks come first, then the search, the questions about the found gateway, the connection,
// the image, the read-back and finally the restart offer. Each refusal before session.send leaves
// the gateway's configuration as it was.
int runDownload(const Args& args, CommandLog& log)
{
    const auto ip = ipOption(args);
    if (!ip || args.positional.size() != 1)
        return usageError(kDownloadUsage.c_str());
    EthernetSettings settings;
    if (ip->empty() || !settingsFrom(args, settings))
        return 2;
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    if (!state.model.isEthernetGateway()) {
        fail(args.positional[0] + "：DeviceType " + std::to_string(state.model.deviceType) +
             " 的网关通过串口配置");
        return 1;
    }
    // The project has been loaded and accepted as an Ethernet one by now, so a wrong file is
    // reported without sending anything.
    const auto found = directSearch(settings, *ip, &log);
    if (!found)
        return 1;
    EthernetTarget target;
    // Fills the target and yields the gateway's model; the subnet notice, the model comparison and
    // the connection below depend on them.
    const std::string model = chooseEquipment(target, state.flags, *found);

    StderrPrompter prompter(args.flag("--yes"));
    // Asked when the gateway reports another address than the one it answered from. A No ends the
    // command before any connection is opened.
    if (auto question = otherAddressQuestion(*found);
        question && !prompter.confirmYesNo(*question, kRouteCaption, PromptIcon::Question))
        return 1;
    warnOutsideSubnets(target, prompter);
    if (!state.flags.remoteConfigAllowed) {
        prompter.inform(kRemoteConfigForbiddenText, {}, PromptIcon::Warning);
        return 1;
    }
    // A project for another model is refused outright; --yes cannot override it, because the
    // mismatch is told and not asked.
    if (auto mismatch = downloadModelMismatch(state.model, model)) {
        prompter.inform(*mismatch, kRouteCaption, PromptIcon::Warning);
        return 1;
    }
    // The download's own checks, then whatever else `check` reports (--yes answers Yes).
    if (!runDownloadChecks(state, prompter).go || !askRemainingProblems(state, prompter, target.firmwareText))
        return 1;
    SteadyClock clock;
    CommandNetwork network(&log, settings);
    Network& net = network.net();
    DownloadSession session(net, clock, settings, prompter);
    if (!session.connect(target))
        return 1;
    // Once connected, the firmware's layout with its notices and refusals, then the image.
    const DownloadImage image = buildDownloadImage(state, target.firmwareText, prompter);
    // send runs only when the image may go. A refusal while it is built ends the command here,
    // with the connection open but no configuration sent.
    if (!image.go || !session.send(image.bytes))
        return 1;
    tell(kDownloadDoneText);
    // Read back before the restart offer: the gateway still holds what it took.
    int readBack = 0;
    if (!args.flag(kNoVerifyFlag)) {
        std::vector<Difference> diffs;
        // This prompter answers Yes by itself, so a question from the upload cannot stop the
        // read-back when --yes was not given.
        StderrPrompter reader(true);
        // Nonzero means that the gateway could not be read back, and then no restart is offered.
        // Differences found do not stop here: their code is kept in readBack and returned at the
        // end, after the restart offer.
        if (compareGateway(state, settings, *found, reader, diffs, &log))
            return 1;
        readBack = reportReadBack(diffs);
    }
    // A separate prompter tied to --restart. Answering everything else with --yes therefore does
    // not agree to a restart.
    StderrPrompter restart(args.flag("--restart"));
    // When the restart is declined, sendRestart is not called and the command still ends normally.
    // Only a frame that was agreed to and could not be sent is an error.
    if (restart.confirmOkCancel(kRestartQuestion, {}, PromptIcon::Question) && !session.sendRestart()) {
        fail("无法发送重启帧");
        return 1;
    }
    session.close();
    return readBack;
}

// The upload of the gateway `found` into `scratch`, a fresh run in the mode the upload starts in.
// `model` is the found gateway's. False (the message shown) when the upload failed or was refused.
bool uploadInto(State& scratch, const EthernetSettings& settings, EthernetTarget& target,
                const std::string& model, Prompter& prompter, UploadResult& result, CommandLog* log = nullptr)
{
    // The route depends on the run's mode and the gateway's model. A declined question returns
    // before a network is created, and scratch is still unchanged.
    const UploadRoute route = uploadRoute(scratch.model, model);
    if (route.question && !prompter.askYesNo(*route.question, route.routeCaption ? kRouteCaption : "TK-880",
                                             PromptIcon::Question))
        return false;
    SteadyClock clock;
    CommandNetwork network(log, settings);
    Network& net = network.net();
    UploadSession session(net, clock, settings, prompter);
    // The caller's result is assigned even when the upload fails; only a true return makes its
    // answer usable.
    result = session.upload(target);
    if (!result.ok)
        return false;
    // The switch and the answer together, only now that the answer passed its checks.
    if (route.switchTo)
        applyModeSwitch(scratch, *route.switchTo);
    // Decoding comes after the mode switch because it writes into scratch, which must already be
    // in the mode the answer belongs to.
    decodeUploadAnswer(scratch, target.firmwareText, result.answer.data(), result.answer.size());
    return true;
}

// Reads the gateway back into a scratch run of the project's mode and compares.
int compareGateway(const State& project, const EthernetSettings& settings, const CEquipment& found,
                   Prompter& prompter, std::vector<Difference>& diffs, CommandLog* log)
{
    // The gateway's answer goes into a run of its own, so the project being compared is not
    // altered. The store is reset after model and flags are copied, because it is laid out from
    // them.
    State scratch;
    scratch.model = project.model;
    scratch.flags = project.flags;
    scratch.store().reset(scratch.model, scratch.flags);
    EthernetTarget target;
    const std::string model = chooseEquipment(target, scratch.flags, found);
    UploadResult result;
    if (!uploadInto(scratch, settings, target, model, prompter, result, log))
        return 1;
    // Both sides are compared as snapshots, for the link kind that follows from the model and the
    // gateway's firmware.
    diffs = compareWithGateway(project.snapshot(), scratch.snapshot(),
                               linkKindFor(scratch.model, target.firmwareText));
    // 0 says that the comparison took place, not that both sides agree; the caller has to look at
    // diffs. On failure diffs is left as it was.
    return 0;
}

// The output file is written last, so a failed search, a refused question or a failed upload
// leaves an existing file alone.
int runUpload(const Args& args, CommandLog& log)
{
    const auto ip = ipOption(args);
    const auto out = args.option("-o");
    if (!ip || !out || !args.positional.empty())
        return usageError(kUploadUsage.c_str());
    EthernetSettings settings;
    if (ip->empty() || !settingsFrom(args, settings))
        return 2;
    State state;
    if (!initRunState(state, args))
        return 2;
    const auto found = directSearch(settings, *ip, &log);
    if (!found)
        return 1;
    EthernetTarget target;
    const std::string model = chooseEquipment(target, state.flags, *found);
    // With --run-model the mode set by initRunState stays, and uploadInto may then ask about
    // switching. Without it the mode comes from the found gateway, and an unknown model name has
    // no mode to start in.
    if (!args.option("--run-model")) {
        // The run starts in the found gateway's mode, as if the user had picked it.
        const auto choice = modelFromName(model);
        if (!choice) {
            fail("网关的型号“" + model + "”不是已知的型号；请用 --run-model 指定");
            return 1;
        }
        chooseModel(state.model, state.flags, *choice);
        // The store was set up for the earlier mode, so it is reset once the model and flags have
        // changed.
        state.store().reset(state.model, state.flags);
    }

    StderrPrompter prompter(args.flag("--yes"));
    warnOutsideSubnets(target, prompter);
    UploadResult result;
    if (!uploadInto(state, settings, target, model, prompter, result, &log))
        return 1;
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    tell(kUploadDoneText);
    // The note is additional information on stderr and does not change the exit code.
    if (auto note = uploadCommandNote(state, result.answer.data(), result.answer.size()))
        std::cerr << *note << '\n';
    return 0;
}

// The monitor session calls this for its time stamps. Fields are padded to two digits, as in
// 09:05:07, and localtime_r fills a local struct where localtime would use a shared one.
std::string localTimeOfDay()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Prints the monitor's rows and appends the samples to the save file. The recorder may be null or
// not open, in which case nothing is saved.
class MonitorPrinter : public MonitorObserver {
public:
    // `rows`: print the monitor's list (the by-command printer prints values instead).
    MonitorPrinter(MonitorRecorder* recorder, bool rows) : recorder_(recorder), rows_(rows) {}
    void polled(const MonitorPoll& p) override
    {
        // The list is updated even when rows are not printed, because the record numbers for the
        // save file come from it.
        const MonitorList::PollUpdate u = list_.add(p);
        for (const MonitorRow& r : u.listed.added) {
            if (!rows_)
                continue;
            if (transcript().json)
                std::cout << nlohmann::ordered_json{{"number", r.number},
                                                    {"time", r.time},
                                                    {"direction", r.direction},
                                                    {"data", r.data}}
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                          << '\n';
            else
                std::cout << r.number << '\t' << r.time << '\t' << r.direction << '\t' << r.data << '\n';
        }
        // Stdout is buffered when it goes to a pipe or file; flushing after each poll lets a
        // reader follow the run live.
        std::cout.flush();
        // fileNumbers runs parallel to the samples. isOpen is tested again for each sample, so
        // writing stops as soon as the recorder is no longer open.
        for (size_t i = 0; i < p.samples.size() && recorder_ && recorder_->isOpen(); ++i)
            if (auto message = recorder_->append(u.fileNumbers[i], p.samples[i]))
                std::cerr << *message << '\n';
    }
    void interrupted(bool anyData) override { tell(anyData ? kInterruptedText : kNoMonitorDataText); }

private:
    MonitorList list_;
    MonitorRecorder* recorder_;
    bool rows_;
};

// With the project's tag map: every datagram's values by command, and optionally the CSV.
class TagPrinter : public MonitorObserver {
public:
    // Wraps another observer and forwards both events to it. The printer, the map and the CSV are
    // not owned and must outlive this object; a null csv means that no CSV was asked for.
    TagPrinter(MonitorObserver& plain, const TagMap& map, TagCsv* csv) : plain_(plain), map_(map), csv_(csv)
    {}
    void polled(const MonitorPoll& p) override
    {
        // The plain printer runs first and still writes the save file in this mode, although its
        // row output is switched off.
        plain_.polled(p);
        for (const MonitorSample& s : p.samples) {
            // Only points into the sample's two byte arrays, so it must not be kept beyond this
            // loop pass.
            const AreaData data{s.toProfibusBytes.data(), s.toProfibusBytes.size(), s.toEthernetBytes.data(),
                                s.toEthernetBytes.size()};
            for (const TagElement& e : map_.elements()) {
                // The columns come from the title that TagCsv builds, parsed back into its parts,
                // so the shell names a value as TagCsv does.
                const TagCsv::Column c = *TagCsv::parseTitle(TagCsv::columnTitle(map_, e));
                std::cout << s.time << '\t' << c.name << '\t' << c.modbusAddress << '\t' << c.mapAddress
                          << '\t' << c.type << '\t' << map_.text(e, data) << '\n';
            }
            // Bytes that no tag covers are printed one by one in the same six columns. Address
            // 0x12 holding 0xab gives "-", "0012H", "byte" and "ab" after the time and the marker
            // text.
            for (const int32_t a : map_.unclaimed(data)) {
                char line[48];
                std::snprintf(line, sizeof line, "\t-\t%04XH\tbyte\t%02x\n", static_cast<unsigned>(a),
                              static_cast<unsigned>(*data.byteAt(a)));
                std::cout << s.time << '\t' << kUnmappedText << line;
            }
            if (csv_ && csv_->isOpen())
                if (auto message = csv_->append(s.time, data))
                    std::cerr << *message << '\n';
        }
        std::cout.flush();
    }
    void interrupted(bool anyData) override { plain_.interrupted(anyData); }

private:
    MonitorObserver& plain_;
    const TagMap& map_;
    TagCsv* csv_;
};

// Options, project, tags and output paths are checked before the search; the files are opened
// after it. Only then are the signals blocked and the session started.
int runMonitor(const Args& args, CommandLog& log)
{
    const auto ip = ipOption(args);
    const bool byCommand = args.flag("--by-command");
    const auto csvPath = args.option("--csv");
    // --by-command needs exactly one project file for its tag map and the plain monitor takes
    // none. --csv is refused without --by-command because its columns come from that map.
    if (!ip || args.positional.size() != (byCommand ? 1u : 0u) || (csvPath && !byCommand))
        return usageError(kMonitorUsage.c_str());
    EthernetSettings settings;
    if (ip->empty() || !settingsFrom(args, settings))
        return 2;
    long seconds = 0;
    // Accepts 1 to 31536000, a year of seconds. Without the option, seconds stays 0, which later
    // means no time limit.
    if (auto v = args.option("--seconds"); v && !parseNumber(*v, 1, 86400 * 365, seconds)) {
        fail("--seconds “" + *v + "”不是秒数");
        return 2;
    }
    State state;
    if (byCommand) {
        if (const int rc = loadRunProject(state, args, args.positional[0]))
            return rc;
    } else if (!initRunState(state, args)) {
        return 2;
    }
    TagSettings tagSettings;
    TagMap tags;
    TagCsv csv;
    if (byCommand) {
        if (auto error = tagSettings.load(TagSettings::pathFor(args.positional[0]))) {
            failLine(*error);
            return 1;
        }
        tags.build(state.snapshot(), tagSettings);
    }
    // The save file is checked before anything is sent and opened only once the gateway is
    // found; an existing file keeps its content until the first record is written.
    const auto savePath = args.option("--save");
    std::string saveError;
    if (savePath && !checkRecordTarget(*savePath, saveError)) {
        failLine(saveError);
        return 1;
    }
    std::string csvError;
    if (csvPath && !checkRecordTarget(*csvPath, csvError)) {
        failLine(csvError);
        return 1;
    }
    const auto found = directSearch(settings, *ip, &log);
    if (!found)
        return 1;
    MonitorRecorder recorder;
    if (savePath && !recorder.open(*savePath, saveError)) {
        failLine(saveError);
        return 1;
    }
    if (csvPath) {
        // Selects each tag in map order: three tags give columns 0, 1 and 2.
        std::vector<size_t> columns(tags.elements().size());
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i] = i;
        if (!csv.open(*csvPath, tags, std::move(columns), csvError)) {
            failLine(csvError);
            return 1;
        }
    }
    EthernetTarget target;
    chooseEquipment(target, state.flags, *found);
    // This prompter is only used to show a notice, so no --yes is needed.
    StderrPrompter notices(false);
    warnOutsideSubnets(target, notices);

    // Ctrl+C and SIGTERM end the run with the stop frame like "退出"; a thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGUSR1 is this function's own signal to wake the waiting thread once the run is over.
    sigaddset(&stopSignals, SIGUSR1);
    // Has to happen before the thread is created, because a new thread inherits the mask. A thread
    // with SIGINT unblocked could take Ctrl+C with its default action and end the process without
    // the stop frame.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SteadyClock clock;
    CommandNetwork network(&log, settings);
    Network& net = network.net();
    MonitorSession session(net, clock, settings, localTimeOfDay);
    // The thread sleeps in sigwait until one of the three signals arrives and asks the session to
    // stop unless it was SIGUSR1. It refers to the session and the signal set on this stack, so it
    // must be joined before the function returns.
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (sig != SIGUSR1)
            session.requestStop();
    });
    session.start(target.targetAddress);
    MonitorPrinter printer(&recorder, !byCommand);
    TagPrinter tagPrinter(printer, tags, csvPath ? &csv : nullptr);
    // The limit is a point on the session's clock: --seconds 10 gives now plus 10000 ms. Without a
    // value the run lasts until it is stopped or interrupted.
    const auto until =
        seconds > 0 ? std::optional<Clock::Ms>(clock.now() + Clock::Ms{seconds * 1000}) : std::nullopt;
    const MonitorSession::End end =
        session.run(byCommand ? static_cast<MonitorObserver&>(tagPrinter) : printer, until);
    session.stop();
    if (session.foreignDatagrams() != 0)
        std::cerr << "忽略了" << session.foreignDatagrams() << "个来自其他地址或端口的数据报\n";
    // Releases the waiter when no stop signal came. SIGUSR1 is blocked, so it stays pending even
    // if the thread has not reached sigwait yet. If the thread already ended on Ctrl+C, it is
    // still unjoined and its handle remains valid.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    if (end == MonitorSession::End::Interrupted)
        return 1;
    // A run that ended on time (or on Ctrl+C) before the silence limit, having heard nothing from
    // the gateway, is no success either.
    if (!session.heardGateway()) {
        std::cerr << kNoMonitorDataText << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// A constant pointer to literal text, set before any dynamic initialization, so usage strings in
// other source files can be built from it.
const char* const kEthernetSettingOptions = kSettingOptions;

std::set<std::string> withEthernetSettings(std::set<std::string> own)
{
    return withSettings(std::move(own));
}

// Returns 2 for a missing or bad option, 1 when the gateway cannot be read and 0 when diffs holds
// the comparison. There is no CommandLog here, so the frames are neither traced nor captured.
int readBackEthernet(const State& project, const Args& args, std::vector<Difference>& diffs)
{
    const auto ip = ipOption(args);
    EthernetSettings settings;
    if (!ip || ip->empty() || !settingsFrom(args, settings))
        return 2;
    if (!project.model.isEthernetGateway()) {
        fail("DeviceType " + std::to_string(project.model.deviceType) + " 的网关通过串口配置");
        return 1;
    }
    const auto found = directSearch(settings, *ip);
    if (!found)
        return 1;
    // Here --yes decides whether a mode switch is accepted, unlike the read-back after a download,
    // which answers Yes by itself.
    StderrPrompter prompter(args.flag("--yes"));
    return compareGateway(project, settings, *found, prompter, diffs);
}

// The Ethernet link's commands, with the link settings every one of them takes.
std::vector<Command> linkCommands()
{
    // logged turns the two-argument run functions into the one-argument form and makes a fresh
    // CommandLog for each call. Each entry lists kCaptureOption and kTraceFlag because that log
    // reads them.
    return {
        {"search",
         kSearchUsage,
         withSettings({"--direct", kCaptureOption}),
         {kTraceFlag},
         logged("search", runSearch),
         "列出应答搜索的网关，如搜索对话框",
         {}},
        {"download",
         kDownloadUsage,
         withSettings({"--ip", "--run-model", kCaptureOption}),
         {"--yes", "--restart", kNoVerifyFlag, kTraceFlag},
         logged("download", runDownload),
         "通过以太网把项目下载到网关，再读回比较",
         {"--ip"}},
        {"upload",
         kUploadUsage,
         withSettings({"--ip", "-o", "--run-model", kCaptureOption}),
         {"--yes", kTraceFlag},
         logged("upload", runUpload),
         "通过以太网把网关的配置上载到项目文件",
         {"--ip", "-o"},
         {{"-o", "应答通过检查后才写入的项目文件（.chg）"}, {"--yes", "对切换配置模式的问题回答“是”"}}},
        {"monitor",
         kMonitorUsage,
         withSettings({"--ip", "--seconds", "--save", "--run-model", "--csv", kCaptureOption}),
         {"--by-command", kTraceFlag},
         logged("monitor", runMonitor),
         "显示网关交换的 I/O 数据，如 I/O 数据监视所列",
         {"--ip"}},
    };
}

}  // namespace tk880::cli
