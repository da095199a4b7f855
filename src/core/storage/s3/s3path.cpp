#include "s3path.h"

#include <QStringList>

bool IsObjectStorePath(const QString& path)
{
    return path.startsWith(QLatin1String("s3://"), Qt::CaseInsensitive);
}

QString S3Path::toString() const
{
    return QStringLiteral("s3://") + bucket + (key.isEmpty() ? QString() : u'/' + key);
}

QString S3BucketNameRefusal(const QString& bucket)
{
    // The length is settled first, because front() and back() below need a string that is not
    // empty.
    if (bucket.size() < 3 || bucket.size() > 63)
        return QStringLiteral("a bucket name has 3 to 63 characters");
    for (const QChar c : bucket) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        if (!allowed)
            return QStringLiteral("a bucket name holds only lower-case letters, digits, \".\" and \"-\"");
    }
    const auto edge = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    if (!edge(bucket.front()) || !edge(bucket.back()))
        return QStringLiteral("a bucket name begins and ends with a letter or a digit");
    return QString();
}

S3Path ParseS3Path(const QString& path, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return S3Path();
    };
    if (!IsObjectStorePath(path))
        return refuse(QStringLiteral("it does not begin with s3://"));
    QString rest = path.mid(5);
    rest.replace(u'\\', u'/');
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return refuse(QStringLiteral("it names no bucket"));
    S3Path result;
    result.bucket = parts.first();
    const QString bucketRefusal = S3BucketNameRefusal(result.bucket);
    if (!bucketRefusal.isEmpty())
        return refuse(bucketRefusal);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String(".") || parts[i] == QLatin1String(".."))
            return refuse(QStringLiteral("\".\" and \"..\" cannot be part of it"));
    }
    result.key = parts.mid(1).join(u'/');
    if (reason)
        reason->clear();
    return result;
}
