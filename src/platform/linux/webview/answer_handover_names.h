#pragma once

// The names the UI process, the web process extension and the page's bridge script share for
// handing a large answer over in one piece (see answer_handover.h). The bridge script spells
// the header and function names out in JavaScript; keep them in step.
namespace kitbench::host::handover {

// Request header: the page's bridge can take an answer by ticket.
inline constexpr char kAcceptHeader[] = "X-Kitbench-Handover";
// Response header: the answer waits under this ticket; the response body is empty.
inline constexpr char kTicketHeader[] = "X-Kitbench-Answer-Ticket";
// Web process → UI process, parameter the ticket (string); the reply carries the answer's file.
inline constexpr char kTakeMessage[] = "kitbench.take-answer";
// The UI process's reply when the ticket is unknown or already taken.
inline constexpr char kMissingReply[] = "kitbench.answer-missing";
// The function the extension gives the page: (ticket, resolve, reject).
inline constexpr char kTakeFunction[] = "__KITBENCH_TAKE_ANSWER__";

}  // namespace kitbench::host::handover
