// The Ethernet link from a shell: search, download, upload and the I/O monitor, running the same
// sessions as the dialogs on real sockets.

#include "Cli.h"
#include "CliCommands.h"
#include "LinkDiagnostics.h"

#include "ethernet/DownloadChecks.h"
#include "ethernet/EthernetTarget.h"
#include "ethernet/ImageDecoder.h"
#include "ethernet/LinkRoute.h"
#include "ethernet/MonitorSession.h"
#include "ethernet/PosixNetwork.h"
#include "ethernet/RecordingNetwork.h"
#include "ethernet/SearchSession.h"
#include "ethernet/TransferSessions.h"

#include "model/ProjectFile.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

namespace tk880::cli {

namespace {

constexpr const char* kSettingOptions =
    "[--gateway-port P] [--local-port L] [--connect-wait-ms MS] [--restart-signature XXXXXXXX] [--trace] "
    "[--capture FILE.pcapng]";
const std::string kSearchUsage =
    std::string("search [--broadcast ADDR | --direct IP] ") + kSettingOptions;
const std::string kDownloadUsage =
    std::string("download FILE.chg --ip IP [--yes] [--restart] ") + kSettingOptions;
const std::string kUploadUsage =
    std::string("upload --ip IP -o OUT.chg [--run-model M] [--yes] ") + kSettingOptions;
const std::string kMonitorUsage = std::string("monitor --ip IP [--seconds N] [--save FILE.txt] "
                                              "[--run-model M] [--monitor-port M] ") + kSettingOptions;

const std::set<std::string> kSettingValueOptions = {
    "--gateway-port",    "--local-port",        "--monitor-port", "--broadcast",
    "--connect-wait-ms", "--restart-signature", kCaptureOption};

std::set<std::string> withSettings(std::set<std::string> own)
{
    own.insert(kSettingValueOptions.begin(), kSettingValueOptions.end());
    return own;
}

bool parseNumber(const std::string& text, long min, long max, long& out)
{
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
    for (const PortOption& p : {PortOption{"--gateway-port", &s.gatewayPort, 1},
                                PortOption{"--local-port", &s.localPort, 0},
                                PortOption{"--monitor-port", &s.monitorPort, 1}}) {
        if (auto v = args.option(p.name)) {
            long n = 0;
            if (!parseNumber(*v, p.min, 65535, n)) {
                fail(std::string(p.name) + " \"" + *v + "\" is not a port number");
                return false;
            }
            *p.port = static_cast<uint16_t>(n);
        }
    }
    if (auto v = args.option("--connect-wait-ms")) {
        long n = 0;
        if (!parseNumber(*v, 1, 600000, n)) {
            fail("--connect-wait-ms \"" + *v + "\" is not a time in milliseconds");
            return false;
        }
        s.connectWait = Clock::Ms{n};
    }
    if (auto v = args.option("--broadcast"))
        s.broadcastAddress = *v;
    if (auto v = args.option("--restart-signature"))
        s.restartSignature = *v;
    if (auto message = checkEthernetSettings(s)) {
        fail(*message);
        return false;
    }
    return true;
}

// What a hint about an empty search names: the firewall, and the subnets a broadcast reached.
void noteSearch(CommandLog& log, Network& net, const EthernetSettings& settings, bool broadcast = false)
{
    std::vector<std::pair<uint32_t, uint32_t>> own;
    for (const InterfaceBroadcast& i : net.broadcastInterfaces())
        own.emplace_back(i.address, i.broadcast);
    log.setLocalAddresses(std::move(own));
    link::HintContext& c = log.context();
    c.firewallActive = hostFirewallActive();
    c.localPort = settings.localPort;
    c.subnets.clear();
    if (!broadcast)
        return;
    const auto address = parseIpv4(settings.broadcastAddress);
    if (address && *address != kLimitedBroadcast) {
        c.subnets.push_back({"", 0, *address});
        return;
    }
    for (const InterfaceBroadcast& i : net.broadcastInterfaces())
        c.subnets.push_back({i.name, i.address, i.broadcast});
}

// Asks one gateway directly, as the search dialog does in direct mode.
std::optional<CEquipment> directSearch(CommandLog& log, const EthernetSettings& settings,
                                       const std::string& ip)
{
    SteadyClock clock;
    PosixNetwork posix;
    RecordingNetwork net(posix, log.log(), log.start(), settings.monitorPort);
    noteSearch(log, posix, settings);
    SearchSession search(net, clock, settings, hostFirewallActive);
    const SearchOutcome out = search.run(true, ip);
    if (out.found.empty()) {
        std::cerr << out.status << '\n';
        return std::nullopt;
    }
    return out.found.front();
}

void printRow(const CEquipment& e)
{
    std::cout << e.number << '\t' << e.model << '\t' << e.ip << '\t' << e.mac << '\t' << e.firmware << '\t'
              << e.state;
    // A seventh column only where the answer names another address than it came from.
    if (e.reportsOtherAddress())
        std::cout << '\t' << "（应答地址" << e.reportedIp << "）";
    std::cout << '\n';
}

int runSearch(const Args& args, CommandLog& log)
{
    EthernetSettings settings;
    if (!args.positional.empty() || (args.option("--broadcast") && args.option("--direct")))
        return usageError(kSearchUsage.c_str());
    if (!settingsFrom(args, settings))
        return 2;
    const auto direct = args.option("--direct");
    if (direct && !parseIpv4(*direct)) {
        fail("--direct \"" + *direct + "\" is not a dotted IPv4 address");
        return 2;
    }
    SteadyClock clock;
    PosixNetwork posix;
    RecordingNetwork net(posix, log.log(), log.start(), settings.monitorPort);
    noteSearch(log, posix, settings, !direct);
    SearchSession search(net, clock, settings, hostFirewallActive);
    const SearchOutcome out = search.run(direct.has_value(), direct.value_or(""));
    for (const CEquipment& e : out.found)
        printRow(e);
    std::cerr << out.status << '\n';
    return out.found.empty() ? 1 : 0;
}

std::optional<std::string> ipOption(const Args& args)
{
    auto ip = args.option("--ip");
    if (ip && !parseIpv4(*ip)) {
        fail("--ip \"" + *ip + "\" is not a dotted IPv4 address");
        return std::string();
    }
    return ip;
}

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
        fail(args.positional[0] + ": DeviceType " + std::to_string(state.model.deviceType) +
             " is configured over the serial line");
        return 1;
    }
    const auto found = directSearch(log, settings, *ip);
    if (!found)
        return 1;
    EthernetTarget target;
    const std::string model = chooseEquipment(target, state.flags, *found);

    StderrPrompter prompter(args.flag("--yes"));
    if (auto question = otherAddressQuestion(*found);
        question && !prompter.askYesNo(*question, kRouteCaption, PromptIcon::Question))
        return 1;
    if (!state.flags.remoteConfigAllowed) {
        prompter.inform(kRemoteConfigForbiddenText, {}, PromptIcon::Warning);
        return 1;
    }
    if (auto mismatch = downloadModelMismatch(state.model, model)) {
        prompter.inform(*mismatch, kRouteCaption, PromptIcon::Warning);
        return 1;
    }
    if (!runDownloadChecks(state, prompter).go)
        return 1;
    SteadyClock clock;
    PosixNetwork posix;
    RecordingNetwork net(posix, log.log(), log.start(), settings.monitorPort);
    DownloadSession session(net, clock, settings, prompter);
    if (!session.download(state, target))
        return 1;
    std::cerr << kDownloadDoneText << '\n';
    StderrPrompter restart(args.flag("--restart"));
    if (restart.askOkCancel(kRestartQuestion, {}, PromptIcon::Question) && !session.sendRestart()) {
        fail("the restart frame could not be sent");
        return 1;
    }
    session.close();
    return 0;
}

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
    const auto found = directSearch(log, settings, *ip);
    if (!found)
        return 1;
    EthernetTarget target;
    const std::string model = chooseEquipment(target, state.flags, *found);
    if (!args.option("--run-model")) {
        // The run starts in the found gateway's mode, as if the user had picked it.
        const auto choice = modelFromName(model);
        if (!choice) {
            fail("the gateway's model \"" + model + "\" is none of the known ones; give --run-model");
            return 1;
        }
        chooseModel(state.model, state.flags, *choice);
        state.store().reset(state.model, state.flags);
    }

    StderrPrompter prompter(args.flag("--yes"));
    const UploadRoute route = uploadRoute(state.model, model);
    if (route.question &&
        !prompter.askYesNo(*route.question, route.routeCaption ? kRouteCaption : "TK-880", PromptIcon::Question))
        return 1;
    SteadyClock clock;
    PosixNetwork posix;
    RecordingNetwork net(posix, log.log(), log.start(), settings.monitorPort);
    UploadSession session(net, clock, settings, prompter);
    const UploadResult result = session.upload(target);
    if (!result.ok)
        return 1;
    // The switch and the answer together, only now that the answer passed its checks.
    if (route.switchTo)
        applyModeSwitch(state, *route.switchTo);
    decodeUploadAnswer(state, target.firmwareText, result.answer.data(), result.answer.size());
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    std::cerr << kUploadDoneText << '\n';
    if (auto note = uploadCommandNote(state, result.answer.data(), result.answer.size()))
        std::cerr << *note << '\n';
    return 0;
}

std::string localTimeOfDay()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

class MonitorPrinter : public MonitorObserver {
public:
    explicit MonitorPrinter(MonitorRecorder* recorder) : recorder_(recorder) {}
    void polled(const MonitorPoll& p) override
    {
        const MonitorList::PollUpdate u = list_.add(p);
        for (const MonitorRow& r : u.listed.added)
            std::cout << r.number << '\t' << r.time << '\t' << r.direction << '\t' << r.data << '\n';
        std::cout.flush();
        for (size_t i = 0; i < p.samples.size() && recorder_ && recorder_->isOpen(); ++i)
            if (auto message = recorder_->append(u.fileNumbers[i], p.samples[i]))
                std::cerr << *message << '\n';
    }
    void interrupted(bool anyData) override
    {
        std::cerr << (anyData ? kInterruptedText : kNoMonitorDataText) << '\n';
    }

private:
    MonitorList list_;
    MonitorRecorder* recorder_;
};

int runMonitor(const Args& args, CommandLog& log)
{
    const auto ip = ipOption(args);
    if (!ip || !args.positional.empty())
        return usageError(kMonitorUsage.c_str());
    EthernetSettings settings;
    if (ip->empty() || !settingsFrom(args, settings))
        return 2;
    long seconds = 0;
    if (auto v = args.option("--seconds"); v && !parseNumber(*v, 1, 86400 * 365, seconds)) {
        fail("--seconds \"" + *v + "\" is not a number of seconds");
        return 2;
    }
    State state;
    if (!initRunState(state, args))
        return 2;
    MonitorRecorder recorder;
    if (auto path = args.option("--save"); path && !recorder.open(*path)) {
        fail("cannot create \"" + *path + "\"");
        return 1;
    }
    const auto found = directSearch(log, settings, *ip);
    if (!found)
        return 1;
    EthernetTarget target;
    chooseEquipment(target, state.flags, *found);

    // Ctrl+C and SIGTERM end the run with the stop frame like "退出"; a thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SteadyClock clock;
    PosixNetwork posix;
    RecordingNetwork net(posix, log.log(), log.start(), settings.monitorPort);
    MonitorSession session(net, clock, settings, localTimeOfDay);
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (sig != SIGUSR1)
            session.requestStop();
    });
    session.start(target.targetAddress);
    MonitorPrinter printer(&recorder);
    const auto until = seconds > 0 ? std::optional<Clock::Ms>(clock.now() + Clock::Ms{seconds * 1000})
                                   : std::nullopt;
    const MonitorSession::End end = session.run(printer, until);
    session.stop();
    if (session.foreignDatagrams() != 0)
        std::cerr << "忽略了" << session.foreignDatagrams() << "个来自其他地址或端口的数据报\n";
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    return end == MonitorSession::End::Interrupted ? 1 : 0;
}

}  // namespace

// The Ethernet link's commands, with the link settings every one of them takes.
std::vector<Command> linkCommands()
{
    return {
        {"search",
         kSearchUsage,
         withSettings({"--direct"}),
         {kTraceFlag},
         logged("search", runSearch),
         "list the gateways that answer a search, as the search dialog does",
         {}},
        {"download",
         kDownloadUsage,
         withSettings({"--ip", "--run-model"}),
         {"--yes", "--restart", kTraceFlag},
         logged("download", runDownload),
         "download a project to an Ethernet gateway",
         {"--ip"}},
        {"upload",
         kUploadUsage,
         withSettings({"--ip", "-o", "--run-model"}),
         {"--yes", kTraceFlag},
         logged("upload", runUpload),
         "upload an Ethernet gateway's configuration into a project file",
         {"--ip", "-o"}},
        {"monitor",
         kMonitorUsage,
         withSettings({"--ip", "--seconds", "--save", "--run-model"}),
         {kTraceFlag},
         logged("monitor", runMonitor),
         "show the I/O data a gateway exchanges, as the monitor lists it",
         {"--ip"}},
    };
}


}  // namespace tk880::cli
