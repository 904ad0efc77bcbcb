// The room server's duel traffic against the Colyseus relay room: ROOMS rooms of two, each client sending a
// call 30 times a second and the creator also streaming 20 soldiers 3 times a second, for SECONDS seconds.
// Prints one JSON line: relay latency p50/p99 (ms), messages per second into and out of the server, and the
// server process's CPU share (read from /proc for SERVER_PID).
//   node load.js PORT ROOMS SECONDS SERVER_PID
const { Client } = require("colyseus.js");
const fs = require("fs");

const [port, rooms, seconds, serverPid] = process.argv.slice(2).map(Number);
const sendsPerSecond = 30;
const streamsPerTick = 2; // 20 soldiers x 3 per second over 30 ticks

function cpuSeconds(pid) {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime in clock ticks
}
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

async function main() {
    const client = new Client(`ws://127.0.0.1:${port}`);
    const pairs = [];
    for (let i = 0; i < rooms; ++i) {
        const a = await client.create("relay");
        const b = await client.joinById(a.roomId);
        pairs.push([a, b]);
    }
    const latencies = [];
    let received = 0;
    let measuring = false;
    for (const pair of pairs) {
        for (const room of pair) {
            room.onMessage("c", (m) => {
                ++received;
                if (measuring) latencies.push(nowMs() - m.t);
            });
            room.onMessage("s", () => ++received);
        }
    }
    let sent = 0;
    let tick = 0;
    const state = { h: 100, p: [1, 0, 2], r: [0, 0.38, 0, 0.92], a: true };
    const timer = setInterval(() => {
        for (const [a, b] of pairs) {
            for (const room of [a, b]) {
                room.send("c", { v: [4, 0, 9], t: nowMs() });
                ++sent;
            }
            for (let s = 0; s < streamsPerTick; ++s) {
                a.send("s", { id: (tick * streamsPerTick + s) % 20, ...state });
                ++sent;
            }
        }
        ++tick;
    }, 1000 / sendsPerSecond);
    await new Promise((r) => setTimeout(r, 500));
    measuring = true;
    const cpu0 = cpuSeconds(serverPid), sent0 = sent, received0 = received, t0 = nowMs();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const wall = (nowMs() - t0) / 1000;
    const cpu1 = cpuSeconds(serverPid), sent1 = sent, received1 = received;
    measuring = false;
    clearInterval(timer);
    latencies.sort((x, y) => x - y);
    const at = (p) => (latencies.length ? latencies[Math.min(latencies.length - 1, Math.floor(p * latencies.length))] : 0);
    console.log(JSON.stringify({
        rooms, p50: at(0.5), p99: at(0.99), inPerSecond: (sent1 - sent0) / wall,
        outPerSecond: (received1 - received0) / wall, cpuShare: (cpu1 - cpu0) / wall, samples: latencies.length,
    }));
    for (const pair of pairs) for (const room of pair) room.leave();
    setTimeout(() => process.exit(0), 200);
}
main().catch((e) => { console.error(`load.js: ${e && e.message ? e.message : e}`); process.exit(1); });
