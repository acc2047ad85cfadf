#pragma once
#include <cstdint>

// Bits of the option sets of TVeltrixModuleOptions.

// LogOptions
constexpr uint8_t loCountDuplicates = 0x01;        // look the bug id up and count a duplicate
constexpr uint8_t loAskReproduceSteps = 0x02;      // request dialog for the steps to reproduce
constexpr uint8_t loDeleteOnNewVersion = 0x04;     // start a new log for a new application version
constexpr uint8_t loComputerNameInLogName = 0x08;  // log file name carries "_" and the computer name
constexpr uint8_t loModulesAndProcesses = 0x10;    // modules and processes sections and pages
constexpr uint8_t loAssemblerAndCPU = 0x20;        // assembler and CPU sections and pages

// SendOptions
constexpr uint16_t soShowProgress = 0x0001;
constexpr uint16_t soShowResult = 0x0002;
constexpr uint16_t soSendWholeLog = 0x0004;
constexpr uint16_t soAttachXMLLog = 0x0008;
constexpr uint16_t soAttachScreenshot = 0x0010;
constexpr uint16_t soScreenshotActiveWindowOnly = 0x0020;
constexpr uint16_t soAttachLastHTMLPage = 0x0040;
constexpr uint16_t soSendInThread = 0x0080;
constexpr uint16_t soFileNamesWithTime = 0x0100;
constexpr uint16_t soFileNamesWithComputer = 0x0200;

// DialogOptions
constexpr uint16_t doSendChecked = 0x0001;
constexpr uint16_t doScreenshotChecked = 0x0002;
constexpr uint16_t doShowCopyToClipboard = 0x0004;
constexpr uint16_t doShowDetails = 0x0008;
constexpr uint16_t doDetailsExpanded = 0x0010;
constexpr uint16_t doTopMost = 0x0020;
constexpr uint16_t doOwnPainting = 0x0040;
constexpr uint16_t doOfferSending = 0x0080;
constexpr uint16_t doShowScreenshotCheck = 0x0100;
constexpr uint16_t doShowHelp = 0x0200;

// CallStackOptions
constexpr uint8_t csoProcedureOnlyEntries = 0x01;
constexpr uint8_t csoUnitOnlyEntries = 0x02;
constexpr uint8_t csoLibraryThreads = 0x04;
constexpr uint8_t csoWindowsThreads = 0x08;
constexpr uint8_t csoLegacyOptions = 0x10;  // set when options older than 6000 are loaded; unused

// BehaviourOptions
constexpr uint16_t boSuspendLibraryThreads = 0x0001;
constexpr uint16_t boKeepMainThreadRunning = 0x0002;
constexpr uint16_t boSuspendWindowsThreads = 0x0004;
constexpr uint16_t boUseMainModuleOptions = 0x0008;
constexpr uint16_t boCopyReportOnSendFailure = 0x0010;
constexpr uint16_t boKeepFailedArchive = 0x0020;
constexpr uint16_t boSkipSafecallReraise = 0x0040;
constexpr uint16_t boPassToStandardHandler = 0x0080;
constexpr uint16_t boReportHandledExceptions = 0x0100;
