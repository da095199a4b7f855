#pragma once

// The S3 gateway the tests share (tests/support/s3gateway, started once per
// ctest run by the fixture S3Gateway). A test reads the endpoint and keys
// from the file VELLUM_S3_GATEWAY_ENV names, and skips with the reason
// when the gateway could not be started here.

#include "storage/s3/s3config.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTest>

namespace S3TestGateway {

// False with the reason (for QSKIP) when there is no gateway to use.
bool config(S3Config& config, QString& reason);

// The environment a vellum-cli or vellum process needs to reach the
// gateway, as a person would set it: AWS_ENDPOINT_URL and the keys.
QProcessEnvironment environment(const S3Config& config);

// Sets the same variables in this process, so the core finds the gateway.
void exportToThisProcess(const S3Config& config);

// A bucket of its own for one test, created empty; empty text on failure
// with the reason.
QString makeBucket(const S3Config& config, QString& reason);

// All a test on a bucket begins with: the gateway's config, the variables
// set in this process (and so in the processes it starts), a bucket of its
// own. False with the reason for QSKIP.
bool prepare(S3Config& config, QString& bucket, QString& reason);

} // namespace S3TestGateway

// At the start of a test function: the gateway's config into `cfg`, or a skip.
#define S3_TEST_GATEWAY(cfg)                                                                                           \
    S3Config cfg;                                                                                                      \
    do {                                                                                                               \
        QString s3SkipReason;                                                                                          \
        if (!S3TestGateway::config(cfg, s3SkipReason))                                                                 \
            QSKIP(qPrintable(s3SkipReason));                                                                           \
    } while (false)
