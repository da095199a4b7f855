#pragma once

// A place on an S3-compatible object store, written "s3://BUCKET/KEY" the
// way every S3 tool writes it. A backup location on a store is
// "s3://BUCKET/PREFIX"; what lies in it follows the rule of a folder
// location, "/" standing for the folder separator.

#include <QString>

// True for "s3://..." (the scheme in any case).
bool IsObjectStorePath(const QString& path);

struct S3Path
{
    QString bucket;
    QString key; // without a leading "/"; empty for the bucket itself
    bool valid() const { return !bucket.isEmpty(); }
    // "s3://bucket/key"
    QString toString() const;
};

// Splits "s3://bucket/key". A backslash counts as "/", a repeated "/"
// as one, and "." or ".." as a key part makes the path invalid (nothing may
// lead out of a prefix). Returns an invalid S3Path with a reason otherwise.
S3Path ParseS3Path(const QString& path, QString* reason = nullptr);

// The bucket name rule of S3 (3 to 63 lower-case letters, digits, "." and
// "-", beginning and ending with a letter or digit); empty when it holds,
// else why not.
QString S3BucketNameRefusal(const QString& bucket);
