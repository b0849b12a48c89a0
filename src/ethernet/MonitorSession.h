#pragma once
// The I/O data monitor: start frame, a poll every second, a keep-alive every three seconds, the
// stop frame at the end; the list it fills and the text file it can write.

#include "EthernetSettings.h"
#include "Transport.h"

#include "model/FileIo.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk880 {

constexpr Clock::Ms kMonitorPoll{1000};
constexpr Clock::Ms kMonitorKeepAlive{3000};
constexpr Clock::Ms kMonitorReceiveTimeout{500};
constexpr Clock::Ms kMonitorStopPause{100};
constexpr int kMonitorSilentPolls = 6;
constexpr size_t kMonitorBufferSize = 600;
constexpr int kMonitorListLimit = 150;
// Datagrams kept for one poll; a flood beyond this is counted, not kept.
constexpr size_t kMonitorMaxPerPoll = 1000;

constexpr const char* kToProfibus = "EtherNet->Profibus";
constexpr const char* kToEthernet = "Profibus->EtherNet";
constexpr const char* kInterruptedText = "连接已中断!";
// The run ended without a single datagram from the gateway: nothing was ever connected.
constexpr const char* kNoMonitorDataText = "未收到网关的监视数据,请确认IP地址和端口号是否正确!";

std::vector<uint8_t> monitorStartFrame();
std::vector<uint8_t> monitorStopFrame();
std::vector<uint8_t> monitorKeepAliveFrame();

// The two data texts of a datagram. Only bytes that arrived are shown, whatever its counts say.
struct MonitorSample {
    std::string time;
    std::string toProfibus;
    std::string toEthernet;
    // The same data as bytes, for the decode by command: the input area's and the output area's.
    std::vector<uint8_t> toProfibusBytes{};
    std::vector<uint8_t> toEthernetBytes{};
    // Arrival on the session's clock, for plots over time.
    Clock::Ms at{0};
};
MonitorSample parseMonitorDatagram(const uint8_t* data, size_t size);

// What one poll took: every datagram from the gateway since the last poll, in arrival order,
// each with its arrival time. The newest holds the current values.
struct MonitorPoll {
    std::vector<MonitorSample> samples;
    size_t dropped = 0;  // beyond kMonitorMaxPerPoll
};

class MonitorObserver {
public:
    virtual ~MonitorObserver() = default;
    // Only for a poll that took at least one datagram.
    virtual void polled(const MonitorPoll& p) = 0;
    // The gateway fell silent (the stop frame has been sent). `anyData`: whether it ever sent
    // anything; a run that never heard from it says so apart from a broken connection.
    virtual void interrupted(bool anyData) = 0;
};

class MonitorSession {
public:
    // `timeOfDay` gives the local time as "HH:MM:SS".
    MonitorSession(Network& net, Clock& clock, EthernetSettings settings,
                   std::function<std::string()> timeOfDay);

    // Opens the socket (a failure leaves it without one: every poll is then empty) and sends
    // the start frame.
    void start(const std::string& targetAddress);

    enum class End { Interrupted, Stopped, Cancelled };
    // Runs the two timers until the connection is declared interrupted (the stop frame has then
    // been sent), `until` (clock time) has come, requestStop() was called, or the clock was
    // cancelled.
    End run(MonitorObserver& observer, std::optional<Clock::Ms> until = std::nullopt);
    // From any thread: the run ends at its next step.
    void requestStop() { stopRequested_ = true; }
    // Closing: when a socket exists, pause 100 ms, send the stop frame and close it.
    void stop();
    bool hasSocket() const { return socket_ != nullptr; }
    // Datagrams from any other address or port than the gateway's: not its data, not shown.
    size_t foreignDatagrams() const { return foreign_; }
    // Whether the gateway sent anything during the last run.
    bool heardGateway() const { return anyData_; }

private:
    void poll(MonitorObserver& observer);
    // Takes the datagrams that arrive until `due` (or a stop request); false when cancelled.
    bool collectUntil(Clock::Ms due);
    void sendStart();

    Network& net_;
    Clock& clock_;
    EthernetSettings settings_;
    std::function<std::string()> timeOfDay_;
    std::unique_ptr<DatagramSocket> socket_;
    Endpoint target_{};
    int silence_ = 0;
    bool anyData_ = false;
    MonitorPoll pending_;
    size_t foreign_ = 0;
    Clock::Ms receiveTimeout_{0};
    std::atomic<bool> stopRequested_{false};
};

// The list of the monitor dialog: row numbering, the 150-row limit, pausing.
struct MonitorRow {
    int number = 0;
    std::string time;
    std::string direction;
    std::string data;
};

class MonitorList {
public:
    struct Update {
        bool cleared = false;
        std::vector<MonitorRow> added;  // none while paused
        int fileNumber = 0;             // number of the first of the two saved records
    };
    Update add(const MonitorSample& sample);
    // One poll: the newest datagram is listed (add()), the earlier ones are only numbered for
    // the file, as records saved while paused are. File numbers in arrival order.
    struct PollUpdate {
        Update listed;
        std::vector<int> fileNumbers;
    };
    PollUpdate add(const MonitorPoll& poll);
    // Resuming empties the list.
    bool setPaused(bool paused);
    bool paused() const { return paused_; }
    int rowCounter() const { return rowCounter_; }

private:
    int rowCounter_ = 0;
    bool paused_ = false;
    int nextFileNumber_ = 0;
};

// The text file of "保存内容". A write that fails is reported once and ends the saving.
class MonitorRecorder {
public:
    MonitorRecorder() = default;
    ~MonitorRecorder() = default;
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Opens the save file with the checks of every save (FileIo's openForRecords); an existing
    // file keeps its content until the first record replaces it. False with `error`.
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    // Nothing, or the message to show once: the file is then closed.
    std::optional<std::string> append(int number, const MonitorSample& sample);

private:
    RecordFile file_;
};

constexpr const char* kMonitorSaveFailedText = "写入数据文件失败，已停止保存";

}  // namespace tk880
