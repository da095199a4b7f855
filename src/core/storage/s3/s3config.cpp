/*
 * Works out where the object store is, how to address it and which keys to use, from environment
 * variables and the two AWS profile files. Both files are parsed into sections first; then each
 * setting is looked up in order of precedence, the environment ahead of the files. The region is
 * settled before the endpoint, because the default endpoint is built from it. Keys come last, and
 * finding none fails the whole call.
 */
#include "s3config.h"

#include "common/boundedread.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {

// Larger than any hand-written profile file.
constexpr qint64 kProfileFileCap = 1024 * 1024;

// One section of an AWS profile file: its keys, and the nested blocks
// ("s3 =" followed by indented lines) by their key.
struct ProfileSection
{
    // Holds non-empty values only, so a key left blank in the file looks the same as one that is
    // absent.
    QHash<QString, QString> values;
    QHash<QString, QHash<QString, QString>> blocks;
};
using ProfileFile = QHash<QString, ProfileSection>;

// Goes line by line, remembering the open section and nested block. After "[profile dev]", the
// line "s3 =" opens block "s3", an indented "addressing_style = path" lands in blocks["s3"], and
// an unindented "region = eu-west-1" closes the block and lands in values. Keys are lower-cased; a
// repeated key keeps its last value.
ProfileFile parseProfileFile(const QByteArray& data)
{
    ProfileFile file;
    // Points into the hash, where an insertion may move entries. It holds because the only
    // insertion into `file` is the one that sets it anew.
    ProfileSection* section = nullptr;
    QString block;
    for (const QByteArray& raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // Inner runs of spaces shrink to one, so "[profile   dev]" is found as "profile dev".
            // A section that appears twice is merged.
            section = &file[trimmed.mid(1, trimmed.size() - 2).simplified()];
            block.clear();
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        // Drops lines before the first header, lines without "=" and lines with nothing before it.
        if (!section || eq <= 0)
            continue;
        const QString key = trimmed.left(eq).trimmed().toLower();
        const QString value = trimmed.mid(eq + 1).trimmed();
        const bool indented = line.front().isSpace();
        // Indentation counts only while a block is open; elsewhere an indented line is an ordinary
        // key.
        if (indented && !block.isEmpty()) {
            section->blocks[block].insert(key, value);
            continue;
        }
        block = value.isEmpty() ? key : QString();
        if (!value.isEmpty())
            section->values.insert(key, value);
    }
    return file;
}

// A file the environment names must be readable; the default one may be missing.
bool loadProfileFile(const QString& path, bool named, ProfileFile& out, QString& error)
{
    const BoundedRead read = readBounded(path, kProfileFileCap);
    if (read.ok()) {
        out = parseProfileFile(read.data);
        return true;
    }
    // `out` stays empty here, so later lookups simply find nothing.
    if (read.failure == BoundedRead::Failure::Missing && !named)
        return true;
    error = QStringLiteral("Cannot read ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.reason + u'.';
    return false;
}

// `named` tells the caller whether the path came from the variable. A leading "~/" is expanded
// here; mid(1) keeps the slash, so "~/x" becomes the home path plus "/x".
QString fileFrom(const QProcessEnvironment& env, const char* variable, const char* fallback, bool& named)
{
    QString path = env.value(QString::fromLatin1(variable));
    named = !path.isEmpty();
    if (!named)
        path = QDir::homePath() + QStringLiteral("/.aws/") + QLatin1String(fallback);
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return path;
}

// The order of `names` is the precedence. A variable holding only spaces counts as unset.
QString firstOf(const QProcessEnvironment& env, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString value = env.value(QString::fromLatin1(name)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

// On false, `error` is set and `config` may be partly filled, so it must not be used.
bool ResolveS3Config(S3Config& config, QString& error, const QProcessEnvironment& env)
{
    config = S3Config();
    error.clear();
    config.profile = firstOf(env, {"AWS_PROFILE"});
    if (config.profile.isEmpty())
        config.profile = QStringLiteral("default");

    bool configNamed = false;
    bool credentialsNamed = false;
    const QString configPath = fileFrom(env, "AWS_CONFIG_FILE", "config", configNamed);
    const QString credentialsPath = fileFrom(env, "AWS_SHARED_CREDENTIALS_FILE", "credentials", credentialsNamed);
    ProfileFile configFile;
    ProfileFile credentialsFile;
    if (!loadProfileFile(configPath, configNamed, configFile, error)
        || !loadProfileFile(credentialsPath, credentialsNamed, credentialsFile, error))
        return false;

    // The config file names profiles "[profile NAME]", except the default one.
    const QString configSection =
        config.profile == QLatin1String("default") && !configFile.contains(QStringLiteral("profile default"))
        ? QStringLiteral("default")
        : QStringLiteral("profile ") + config.profile;
    // An unknown profile gives an empty section, not an error; the call can still succeed with
    // keys from elsewhere.
    const ProfileSection profile = configFile.value(configSection);
    QHash<QString, QString> s3Block = profile.blocks.value(QStringLiteral("s3"));
    // "services = NAME" points at a "[services NAME]" section with an "s3 =" block.
    const QString services = profile.values.value(QStringLiteral("services"));
    if (!services.isEmpty()) {
        const QHash<QString, QString> shared =
            configFile.value(QStringLiteral("services ") + services).blocks.value(QStringLiteral("s3"));
        // Where both blocks have a key, the shared section's value replaces the profile's own.
        for (auto it = shared.cbegin(); it != shared.cend(); ++it)
            s3Block.insert(it.key(), it.value());
    }

    config.endpoint = firstOf(env, {"AWS_ENDPOINT_URL_S3", "AWS_ENDPOINT_URL"});
    if (config.endpoint.isEmpty())
        config.endpoint = s3Block.value(QStringLiteral("endpoint_url"));
    if (config.endpoint.isEmpty())
        config.endpoint = profile.values.value(QStringLiteral("endpoint_url"));
    config.endpoint = withoutTrailingSlash(config.endpoint);

    config.region = firstOf(env, {"AWS_REGION", "AWS_DEFAULT_REGION"});
    if (config.region.isEmpty())
        config.region = profile.values.value(QStringLiteral("region"));
    if (config.region.isEmpty())
        config.region = QStringLiteral("us-east-1");

    const QString attempts = firstOf(env, {"AWS_MAX_ATTEMPTS"});
    bool attemptsOk = false;
    const int maxAttempts =
        (attempts.isEmpty() ? profile.values.value(QStringLiteral("max_attempts")) : attempts).toInt(&attemptsOk);
    // "50" is cut to 20, while "0" or "abc" leaves the default. Unusable text in the environment
    // does not fall back to the profile's value.
    if (attemptsOk && maxAttempts >= 1)
        config.maxAttempts = qMin(maxAttempts, 20);

    const QString style = s3Block.value(QStringLiteral("addressing_style")).toLower();
    if (config.endpoint.isEmpty()) {
        config.endpoint = QStringLiteral("https://s3.") + config.region + QStringLiteral(".amazonaws.com");
        config.virtualHosted = style != QLatin1String("path");
    } else {
        config.virtualHosted = style == QLatin1String("virtual");
    }

    const QString envKey = firstOf(env, {"AWS_ACCESS_KEY_ID"});
    const QString envSecret = firstOf(env, {"AWS_SECRET_ACCESS_KEY"});
    // The two are taken only as a pair, so an ID from one source is not joined to a secret from
    // another; the session token follows the same source.
    if (!envKey.isEmpty() && !envSecret.isEmpty()) {
        config.accessKeyId = envKey;
        config.secretAccessKey = envSecret;
        config.sessionToken = firstOf(env, {"AWS_SESSION_TOKEN"});
        config.keySource = QStringLiteral("the environment");
        return true;
    }
    // Writes to `config` only once both halves are there, so a failed try leaves nothing behind
    // for the next.
    const auto fromSection = [&config](const ProfileSection& section, const QString& where) {
        const QString key = section.values.value(QStringLiteral("aws_access_key_id"));
        const QString secret = section.values.value(QStringLiteral("aws_secret_access_key"));
        if (key.isEmpty() || secret.isEmpty())
            return false;
        config.accessKeyId = key;
        config.secretAccessKey = secret;
        config.sessionToken = section.values.value(QStringLiteral("aws_session_token"));
        config.keySource = QStringLiteral("profile ") + config.profile + QStringLiteral(" in ") + where;
        return true;
    };
    // The credentials file is tried first and names its sections by the bare profile name, without
    // "profile ".
    if (fromSection(credentialsFile.value(config.profile), QDir::toNativeSeparators(credentialsPath))
        || fromSection(profile, QDir::toNativeSeparators(configPath)))
        return true;
    error = QStringLiteral("No keys for the object store: set AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY, or give "
                           "profile ")
        + config.profile + QStringLiteral(" aws_access_key_id and aws_secret_access_key in ")
        + QDir::toNativeSeparators(credentialsPath) + u'.';
    return false;
}
