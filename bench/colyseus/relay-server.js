// A Colyseus relay room for the room server's load test: rooms of two, every message passed on to the other
// player unchanged, as the duel's relay does. Prints "listening PORT" once it accepts connections.
//   node relay-server.js PORT
const { Server, Room } = require("@colyseus/core");
const { WebSocketTransport } = require("@colyseus/ws-transport");

class RelayRoom extends Room {
    onCreate() {
        this.maxClients = 2;
        this.onMessage("*", (client, type, message) => {
            for (const other of this.clients) {
                if (other !== client) other.send(type, message);
            }
        });
    }
}

const port = Number(process.argv[2] || 2567);
const server = new Server({ transport: new WebSocketTransport() });
server.define("relay", RelayRoom);
server.listen(port).then(() => console.log(`listening ${port}`));
