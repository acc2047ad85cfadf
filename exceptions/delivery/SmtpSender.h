#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TSmtpSettings {
  bool Direct = false;  // straight to each recipient's mail exchanger, without login
  std::string Sender;
  std::string Host;
  uint16_t Port = 25;
  std::string User;
  std::string Password;
  uint32_t Timeout = 30000;    // each reply
  uint32_t MxTimeout = 30000;  // the whole MX lookup of one recipient
};

// One SMTP session per recipient (recipients separated by "," or ";"). True when at least
// one recipient's message was accepted and no MX lookup failed.
bool SendSmtpReport(const TSmtpSettings& settings, const std::vector<std::string>& attachments,
                    const std::vector<std::string>& extraPaths, const std::string& body, const std::string& subject,
                    const std::string& recipients);

// One session to one recipient; failures become an "SMTP" warning and false.
bool SendSmtpMail(const TSmtpSettings& settings, const std::string& recipient, const std::string& mimeAttachments,
                  const std::string& body, const std::string& subject, int current, int total);

// The attachment parts of every file named (blank names skipped), the list first, then the
// extra paths; raises when a file is missing or cannot be read.
std::string BuildMimeAttachments(const std::vector<std::string>& attachments, const std::vector<std::string>& extraPaths);

// The recipients of a text: split at "," and ";", trimmed, empty pieces dropped.
std::vector<std::string> SplitRecipients(const std::string& text);
