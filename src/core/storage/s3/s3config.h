#pragma once

// Endpoint, region and keys for an object store, found the way every S3
// tool finds them, so that a person who set up the store's own command-line
// tools has set up Vellum too:
//
// - endpoint: AWS_ENDPOINT_URL_S3, AWS_ENDPOINT_URL, then "endpoint_url"
//   of the profile (in its "s3 =" block or directly); none: AWS itself;
// - region: AWS_REGION, AWS_DEFAULT_REGION, then "region" of the profile;
//   none: us-east-1;
// - keys: AWS_ACCESS_KEY_ID with AWS_SECRET_ACCESS_KEY (and
//   AWS_SESSION_TOKEN), then the profile in the credentials file, then the
//   profile in the config file;
// - the profile is AWS_PROFILE, else "default"; the files are
//   AWS_CONFIG_FILE and AWS_SHARED_CREDENTIALS_FILE, else ~/.aws/config and
//   ~/.aws/credentials;
// - retries: AWS_MAX_ATTEMPTS, then "max_attempts" of the profile.
//
// Keys live only here, in memory: nothing writes them anywhere, and the
// texts this program shows name where they came from, never the keys.

#include <QProcessEnvironment>
#include <QString>

struct S3Config
{
    QString endpoint; // "http://host:port" without a trailing "/"
    QString region;
    QString accessKeyId;
    QString secretAccessKey;
    QString sessionToken;
    QString profile;
    int maxAttempts = 3;
    // Requests name the bucket in the host ("bucket.host") rather than in
    // the path; AWS wants it, other stores take the path.
    bool virtualHosted = false;
    // Where the keys were found, for messages ("the environment",
    // "profile default in /home/alice/.aws/credentials").
    QString keySource;

    bool hasKeys() const { return !accessKeyId.isEmpty() && !secretAccessKey.isEmpty(); }
};

// False with the reason when no keys can be found or a file named by the
// environment cannot be read; a missing default file is no error.
bool ResolveS3Config(S3Config& config, QString& error,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
